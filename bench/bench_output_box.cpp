// The window's two text boxes against the stock QPlainTextEdit, for four
// kinds of text: the time from a paste into the input box to the window idle,
// the time from pressing "生成" to the output painted, and the process's peak
// memory. Each measurement runs in a fresh process, offscreen unless
// QT_QPA_PLATFORM says otherwise; one that takes longer than the time limit
// is stopped and shown as such.
// The machines these run on are noisy, so each figure is the median of
// several runs (three unless --repeat says otherwise), with their range.
// Usage: bench_output_box [--stock-up-to N] [--repeat R] [--limit S] [--texts a,b]
//                         [units...]
//   units default to 100000 1000000 10000000; the stock widget runs only up
//   to N units (default 1000000) and S seconds (default 120); texts are any
//   of cjk, emoji, unbroken, scripts, and the hostile ones: devanagari (one
//   unbroken word), khmer, zerowidth, bidi, joiners, nonchars (default the
//   first four).
#include "app/HugePageRestart.h"
#include "interleave/GenerateText.h"
#include "textbox/TextBoxModel.h"
#include "ui/StyleManager.h"
#include "ui/TextBox.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// Deterministic choices, the same in every run.
class Choices {
public:
    quint32 Next(quint32 bound)
    {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) % bound;
    }

private:
    quint32 state_ = 12345;
};

// Mixed CJK and ASCII in lines of about a hundred characters, as if pasted.
QString CjkText(qsizetype units)
{
    const QString han = QStringLiteral("你好世界生成随机数字字母文本工具中文测试，。");
    QString text;
    text.reserve(units);
    Choices choices;
    while (text.size() < units) {
        const quint32 roll = choices.Next(100);
        if (text.size() % 101 == 100)
            text += QLatin1Char('\n');
        else if (roll < 35)
            text += han[choices.Next(static_cast<quint32>(han.size()))];
        else
            text += QChar(u' ' + choices.Next(95));
    }
    return text;
}

// One emoji or emoji sequence after every three other characters, in
// paragraphs of about ten thousand units.
QString EmojiText(qsizetype units)
{
    const QStringList emoji = {QString::fromUtf16(u"\U0001F600"),
                               QString::fromUtf16(u"\U0001F602"),
                               QString::fromUtf16(u"\U0001F60D"),
                               QString::fromUtf16(u"\U0001F914"),
                               QString::fromUtf16(u"\U0001F44D"),
                               QString::fromUtf16(u"\U0001F44D\U0001F3FD"),
                               QString::fromUtf16(u"\U0001F44B\U0001F3FB"),
                               QString::fromUtf16(u"\u2764\uFE0F"),
                               QString::fromUtf16(u"\U0001F389"),
                               QString::fromUtf16(u"\U0001F680"),
                               QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"),
                               QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB"),
                               QString::fromUtf16(u"\U0001F1E8\U0001F1F3"),
                               QString::fromUtf16(u"\U0001F1EF\U0001F1F5"),
                               QString::fromUtf16(u"1\uFE0F\u20E3"),
                               QString::fromUtf16(u"\U0001F436"),
                               QString::fromUtf16(u"\U0001F34E"),
                               QString::fromUtf16(u"\u2615"),
                               QString::fromUtf16(u"\u2600\uFE0F"),
                               QString::fromUtf16(u"\U0001F30F")};
    const QString other = QStringLiteral("abcdefghijklmnopqrstuvwxyz 你好世界，。!?");
    QString text;
    text.reserve(units + 16);
    Choices choices;
    while (text.size() < units) {
        for (int i = 0; i < 3; ++i)
            text += other[choices.Next(static_cast<quint32>(other.size()))];
        text += emoji[choices.Next(static_cast<quint32>(emoji.size()))];
        if (text.size() % 10000 < 5)
            text += QLatin1Char('\n');
    }
    text.truncate(units);
    return text;
}

// One line with nowhere to break: base64.
QString UnbrokenText(qsizetype units)
{
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString text(units, Qt::Uninitialized);
    Choices choices;
    for (QChar &character : text)
        character = alphabet[choices.Next(64)];
    return text;
}

// Words of several scripts, Hebrew and Arabic among them, with combining
// marks, CJK and emoji, in paragraphs of about ten thousand units.
QString ScriptsText(qsizetype units)
{
    const QStringList words = {
        QString::fromUtf16(u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD"),
        QString::fromUtf16(u"\u05E2\u05D5\u05B9\u05DC\u05B8\u05DD"),
        QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627"),
        QString::fromUtf16(u"\u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
        QString::fromUtf16(u"cafe\u0301"),
        QString::fromUtf16(u"nai\u0308ve"),
        QString::fromUtf16(u"\u00e9t\u00e9"),
        QStringLiteral("mixed"),
        QString::fromUtf16(u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"),
        QString::fromUtf16(u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"),
        QStringLiteral("中文测试"),
        QStringLiteral("生成随机"),
        QString::fromUtf16(u"\U0001F600"),
        QString::fromUtf16(u"\U0001F44D\U0001F3FD"),
        QStringLiteral("123"),
        QString::fromUtf16(u"\u1EA1\u0323")};
    QString text;
    text.reserve(units + 16);
    Choices choices;
    while (text.size() < units) {
        text += words[choices.Next(static_cast<quint32>(words.size()))];
        text += text.size() % 10000 < 10 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    text.truncate(units);
    return text;
}

// Texts that once froze a box: repeated to units, they have nowhere to break
// or take no width.
QString HostileText(const QString &kind, qsizetype units)
{
    static const std::pair<const char *, const char16_t *> pieces[] = {
        {"devanagari", u"\u0915"}, {"khmer", u"\u1780\u17B6"},
        {"zerowidth", u"\u200B"},  {"bidi", u"\u202E\u2066\u200F\u202A\u2069\u202D\u2067"},
        {"joiners", u"\u200D"},    {"nonchars", u"x\uFDD0\uFDD1\uFFFD"},
    };
    for (const auto &[name, piece] : pieces) {
        if (kind != QLatin1String(name))
            continue;
        const QString unit = QString::fromUtf16(piece);
        QString text = kind == QLatin1String("joiners") ? QStringLiteral("a") : QString();
        text.reserve(units);
        while (text.size() < units)
            text += unit;
        return text;
    }
    return {};
}

QString TextOfKind(const QString &kind, qsizetype units)
{
    if (kind == QLatin1String("emoji"))
        return EmojiText(units);
    if (kind == QLatin1String("unbroken"))
        return UnbrokenText(units);
    if (kind == QLatin1String("scripts"))
        return ScriptsText(units);
    if (const QString hostile = HostileText(kind, units); !hostile.isEmpty())
        return hostile;
    return CjkText(units);
}

// CPU time of the whole process so far, every thread: on a shared machine it
// says more than the clock about what a step costs.
double CpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Until everything the event loop had to do is done.
void WaitUntilIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// A stock widget in the place and font of one of the window's boxes, which hides.
QPlainTextEdit *StockInPlaceOf(varnelo::TextBox *box)
{
    auto *stock = new QPlainTextEdit(box->parentWidget());
    stock->setGeometry(box->geometry());
    stock->setFont(box->font());
    stock->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stock->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stock->show();
    box->hide();
    return stock;
}

// One measurement in this process: what is "paste", "generate" or "both";
// prints the milliseconds of each step done, on the clock and of CPU time,
// and the peak megabytes.
int Measure(const QString &kind, const QString &box, const QString &what, qsizetype units)
{
    varnelo::TrySetStyle(QStringLiteral("Light"), false);
    TForm1 form;
    form.show();
    WaitUntilIdle();
    const bool stock = box == QLatin1String("stock");
    QPlainTextEdit *stockInput = nullptr;
    QAbstractScrollArea *input = form.Memo1;
    if (stock && what != QLatin1String("generate"))
        input = stockInput = StockInPlaceOf(form.Memo1);
    QPlainTextEdit *stockOutput = nullptr;
    QAbstractScrollArea *output = form.Memo2;
    if (stock && what != QLatin1String("paste"))
        output = stockOutput = StockInPlaceOf(form.Memo2);
    WaitUntilIdle();

    QElapsedTimer timer;
    if (what != QLatin1String("generate")) {
        QApplication::clipboard()->setText(TextOfKind(kind, units));
        input->setFocus();
        if (stockInput)
            stockInput->selectAll();
        else
            form.Memo1->selectAll();
        WaitUntilIdle();
        const double cpu = CpuMilliseconds();
        timer.start();
        if (stockInput)
            stockInput->paste();
        else
            form.Memo1->paste();
        WaitUntilIdle();
        input->viewport()->repaint();
        std::printf("%.1f %.1f ", static_cast<double>(timer.nsecsElapsed()) / 1e6,
                    CpuMilliseconds() - cpu);
        QApplication::clipboard()->clear();
    } else {
        form.Memo1->setPlainText(TextOfKind(kind, units));
        form.Memo1->viewport()->repaint();
        WaitUntilIdle();
    }
    if (what != QLatin1String("paste")) {
        const double cpu = CpuMilliseconds();
        timer.start();
        if (!stock) {
            form.Button5->click();
        } else {
            const QString text = stockInput ? stockInput->toPlainText() : form.Memo1->toPlainText();
            stockOutput->clear();
            const std::u16string result = varnelo::GenerateText(
                std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                    static_cast<std::size_t>(text.size())),
                varnelo::TSuffixKind::skDigit);
            stockOutput->setPlainText(
                QString::fromUtf16(result.data(), static_cast<qsizetype>(result.size())));
        }
        output->viewport()->repaint();
        std::printf("%.1f %.1f ", static_cast<double>(timer.nsecsElapsed()) / 1e6,
                    CpuMilliseconds() - cpu);
    }
    if (!stock && what == QLatin1String("both")) {
        // The rest of both texts is laid out between events; then the window
        // should do nothing at all.
        timer.start();
        while (!form.Memo1->Model().Layout().Done() || !form.Memo2->Model().Layout().Done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const double laidOut = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double cpu = CpuMilliseconds();
        QEventLoop idle;
        QTimer::singleShot(2000, &idle, &QEventLoop::quit);
        idle.exec();
        const double idleCpu = CpuMilliseconds() - cpu;
        // Keys typed into the middle of the output, each until painted.
        form.Memo2->setFocus();
        form.Memo2->Model().SetCaret(form.Memo2->Model().Size() / 2, false);
        std::vector<double> keys;
        for (int i = 0; i < 21; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            timer.start();
            QApplication::sendEvent(form.Memo2, &press);
            form.Memo2->viewport()->repaint();
            keys.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        const double first = keys.front();
        std::sort(keys.begin(), keys.end());
        std::printf("%.1f %.1f %.2f %.2f ", laidOut, idleCpu, keys[keys.size() / 2], first);
    }
    std::printf("%.0f\n", PeakMegabytes());
    return 0;
}

struct Figures {
    std::vector<double> times, cpu;
    double peak = 0;
    bool stopped = false;

    void Add(const QStringList &figures, qsizetype at)
    {
        times.push_back(figures[at].toDouble());
        cpu.push_back(figures[at + 1].toDouble());
        peak = std::max(peak, figures.back().toDouble());
    }
};

void PrintRow(const QString &kind, const QString &units, const QString &box, const QString &step,
              Figures &figures, int limitSeconds)
{
    if (figures.stopped && figures.times.empty()) {
        std::printf("%-9s %-9s %-6s %-9s %12s\n", qPrintable(kind), qPrintable(units),
                    qPrintable(box), qPrintable(step),
                    qPrintable(QStringLiteral("> %1 s").arg(limitSeconds)));
        return;
    }
    if (figures.times.empty()) {
        std::printf("%-9s %-9s %-6s %-9s failed\n", qPrintable(kind), qPrintable(units),
                    qPrintable(box), qPrintable(step));
        return;
    }
    std::sort(figures.times.begin(), figures.times.end());
    std::sort(figures.cpu.begin(), figures.cpu.end());
    std::printf("%-9s %-9s %-6s %-9s %9.1f ms %9.1f ms %7.0f MB  %.1f-%.1f ms%s\n",
                qPrintable(kind), qPrintable(units), qPrintable(box), qPrintable(step),
                figures.times[figures.times.size() / 2], figures.cpu[figures.cpu.size() / 2],
                figures.peak, figures.times.front(), figures.times.back(),
                figures.stopped
                    ? qPrintable(QStringLiteral(", then a run over %1 s").arg(limitSeconds))
                    : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    varnelo::RestartWithHugePageAllocations(argv); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() == 5 && arguments[0] == QLatin1String("--measure"))
        return Measure(arguments[1], arguments[2], arguments[3], arguments[4].toLongLong());

    qsizetype stockLimit = 1000000;
    int repeats = 3, limitSeconds = 120;
    QStringList kinds = {QStringLiteral("cjk"), QStringLiteral("emoji"), QStringLiteral("unbroken"),
                         QStringLiteral("scripts")};
    while (arguments.size() >= 2 && arguments[0].startsWith(QLatin1String("--"))) {
        if (arguments[0] == QLatin1String("--stock-up-to"))
            stockLimit = arguments[1].toLongLong();
        else if (arguments[0] == QLatin1String("--repeat"))
            repeats = qMax(1, arguments[1].toInt());
        else if (arguments[0] == QLatin1String("--limit"))
            limitSeconds = qMax(1, arguments[1].toInt());
        else if (arguments[0] == QLatin1String("--texts"))
            kinds = arguments[1].split(QLatin1Char(','));
        else
            break;
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty())
        arguments = {QStringLiteral("100000"), QStringLiteral("1000000"),
                     QStringLiteral("10000000")};

    // Runs one child; its figures, or none if it was stopped or failed.
    auto run = [&](const QString &kind, const QString &box, const QString &what,
                   const QString &units, bool &stopped) {
        QProcess child;
        child.start(QApplication::applicationFilePath(),
                    {QStringLiteral("--measure"), kind, box, what, units});
        if (!child.waitForFinished(box == QLatin1String("stock") ? limitSeconds * 1000 : -1)) {
            child.kill();
            child.waitForFinished(-1);
            stopped = true;
            return QStringList();
        }
        return QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    };

    std::printf("%-9s %-9s %-6s %-9s %12s %12s %10s  %s\n", "text", "units", "box", "step", "time",
                "CPU time", "peak", "range of the times");
    for (const QString &units : arguments) {
        for (const QString &kind : kinds) {
            // The window's boxes: both steps in one process, so that the peak is theirs together.
            Figures paste, generate;
            std::vector<double> laidOut, idle, keyMedian, keyMost;
            for (int i = 0; i < repeats; ++i) {
                bool stopped = false;
                const QStringList figures =
                    run(kind, QStringLiteral("box"), QStringLiteral("both"), units, stopped);
                if (figures.size() == 9) {
                    paste.Add(figures, 0);
                    generate.Add(figures, 2);
                    laidOut.push_back(figures[4].toDouble());
                    idle.push_back(figures[5].toDouble());
                    keyMedian.push_back(figures[6].toDouble());
                    keyMost.push_back(figures[7].toDouble());
                }
            }
            PrintRow(kind, units, QStringLiteral("box"), QStringLiteral("paste"), paste,
                     limitSeconds);
            PrintRow(kind, units, QStringLiteral("box"), QStringLiteral("generate"), generate,
                     limitSeconds);
            if (!laidOut.empty()) {
                std::sort(laidOut.begin(), laidOut.end());
                std::sort(idle.begin(), idle.end());
                std::sort(keyMedian.begin(), keyMedian.end());
                std::sort(keyMost.begin(), keyMost.end());
                std::printf("%-9s %-9s %-6s %-9s all lines laid out %.0f ms later; then %.1f ms "
                            "of CPU in 2 s; a key typed into the output painted in %.2f ms "
                            "(the first of 21: %.2f ms)\n",
                            qPrintable(kind), qPrintable(units), "box", "rest",
                            laidOut[laidOut.size() / 2], idle[idle.size() / 2],
                            keyMedian[keyMedian.size() / 2], keyMost[keyMost.size() / 2]);
            }
            if (units.toLongLong() > stockLimit)
                continue;
            // The stock widget, each step by itself: either may not finish.
            for (const QString &step : {QStringLiteral("paste"), QStringLiteral("generate")}) {
                Figures stock;
                for (int i = 0; i < repeats && !stock.stopped; ++i) {
                    const QStringList figures =
                        run(kind, QStringLiteral("stock"), step, units, stock.stopped);
                    if (figures.size() == 3)
                        stock.Add(figures, 0);
                }
                PrintRow(kind, units, QStringLiteral("stock"), step, stock, limitSeconds);
            }
        }
    }
    return 0;
}
