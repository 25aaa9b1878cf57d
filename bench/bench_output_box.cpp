// Time from pressing "生成" to the output painted, and the process's peak
// memory, for the window's output box and for a stock QPlainTextEdit showing
// the same text. Runs offscreen; each measurement in a fresh process.
// The machines these run on are noisy, so each figure is the median of
// several runs (five unless --repeat says otherwise), with their range.
// Usage: bench_output_box [--stock-up-to N] [--repeat R] [units...]
//   units default to 10000 1000000 10000000; the stock widget runs only up
//   to N units (default 1000000).
#include "ui/ExactPlainTextEdit.h"
#include "ui/GenerateText.h"
#include "ui/StyleManager.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Mixed CJK and ASCII in lines of about a hundred characters, as if pasted.
QString PastedText(qsizetype units)
{
    const QString han = QStringLiteral("你好世界生成随机数字字母文本工具中文测试，。");
    QString text;
    text.reserve(units);
    quint32 state = 12345;
    while (text.size() < units) {
        state = state * 1103515245u + 12345u;
        const quint32 roll = (state >> 16) % 100;
        if (text.size() % 101 == 100)
            text += QLatin1Char('\n');
        else if (roll < 35)
            text += han[(state >> 8) % han.size()];
        else
            text += QChar(u' ' + (state >> 20) % 95);
    }
    return text;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One measurement in this process: prints milliseconds and peak megabytes.
int Measure(const QString &mode, qsizetype units)
{
    varnelo::TrySetStyle(QStringLiteral("Light"), false);
    TForm1 form;
    form.show();
    QApplication::processEvents();
    form.Memo1->setPlainText(PastedText(units));
    form.Memo1->viewport()->repaint();
    QApplication::processEvents();

    QElapsedTimer timer;
    if (mode == QLatin1String("window")) {
        timer.start();
        form.Button5->click();
        form.Memo2->viewport()->repaint();
    } else {
        // The stock widget, in the same place and font, given the same text.
        QPlainTextEdit stock(form.GroupBox3);
        stock.setGeometry(form.Memo2->geometry());
        stock.setFont(form.Memo2->font());
        stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        stock.show();
        form.Memo2->hide();
        QApplication::processEvents();
        timer.start();
        stock.setPlainText(
            varnelo::GenerateText(form.Memo1->RawText(), varnelo::TSuffixKind::skDigit));
        stock.viewport()->repaint();
    }
    const qint64 elapsed = timer.nsecsElapsed();
    std::printf("%.1f %.0f\n", static_cast<double>(elapsed) / 1e6, PeakMegabytes());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--measure"))
        return Measure(arguments[1], arguments[2].toLongLong());

    qsizetype stockLimit = 1000000;
    int repeats = 5;
    while (arguments.size() >= 2 && arguments[0].startsWith(QLatin1String("--"))) {
        if (arguments[0] == QLatin1String("--stock-up-to"))
            stockLimit = arguments[1].toLongLong();
        else if (arguments[0] == QLatin1String("--repeat"))
            repeats = qMax(1, arguments[1].toInt());
        else
            break;
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty())
        arguments = {QStringLiteral("10000"), QStringLiteral("1000000"),
                     QStringLiteral("10000000")};

    std::printf("%-10s %-8s %12s %12s  %s\n", "units", "box", "to painted", "peak memory",
                "range of the runs");
    for (const QString &units : arguments) {
        for (const QString &mode : {QStringLiteral("window"), QStringLiteral("stock")}) {
            if (mode == QLatin1String("stock") && units.toLongLong() > stockLimit)
                continue;
            std::vector<double> times;
            double peak = 0;
            for (int run = 0; run < repeats; ++run) {
                QProcess child;
                child.start(QApplication::applicationFilePath(),
                            {QStringLiteral("--measure"), mode, units});
                child.waitForFinished(-1);
                const QStringList figures =
                    QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
                if (figures.size() == 2) {
                    times.push_back(figures[0].toDouble());
                    peak = std::max(peak, figures[1].toDouble());
                }
            }
            if (times.empty()) {
                std::printf("%-10s %-8s failed\n", qPrintable(units), qPrintable(mode));
                continue;
            }
            std::sort(times.begin(), times.end());
            std::printf("%-10s %-8s %9.1f ms %9.0f MB  %.1f-%.1f ms\n", qPrintable(units),
                        qPrintable(mode), times[times.size() / 2], peak, times.front(),
                        times.back());
            std::fflush(stdout);
        }
    }
    return 0;
}
