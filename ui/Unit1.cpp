#include "ui/Unit1.h"

#include "links/WebLinks.h"
#include "ui/AboutPicture.h"
#include "ui/ExactPlainTextEdit.h"
#include "ui/GenerateText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

TForm1 *Form1 = nullptr;
QString SoftName;
QString SoftCode;

namespace {

// "宋体" where it exists; elsewhere a comparable CJK serif face of the same size.
QString WindowFontFamily()
{
    const QStringList candidates = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                    QStringLiteral("AR PL UMing CN"),
                                    QStringLiteral("Noto Serif CJK SC")};
    for (const QString &family : candidates) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return candidates.front();
}

QFont WindowFont(int pixelSize)
{
    static const QString family = WindowFontFamily();
    QFont font(family);
    // Emoji in colour where the system has a colour emoji font; the toolkit's
    // own fallback would pick a monochrome one first.
    font.setFamilies({family, QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

template <typename Widget>
Widget *Place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A push button or option button with its caption.
template <typename Button>
Button *PlaceButton(QWidget *parent, const char *name, int left, int top, int width, int height,
                    const QString &text)
{
    auto *button = Place<Button>(parent, name, left, top, width, height);
    button->setText(text);
    return button;
}

varnelo::ExactPlainTextEdit *PlaceMemo(QWidget *parent, const char *name, int left, int top,
                                       int width, int height)
{
    auto *memo = Place<varnelo::ExactPlainTextEdit>(parent, name, left, top, width, height);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return memo;
}

QGroupBox *PlaceFrame(QWidget *parent, const char *name, int top, int height)
{
    return Place<QGroupBox>(parent, name, 0, top, 511, height);
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(519, 508);
    // Application-wide rather than on the window alone: the style sheet's polish
    // resets the inherited font of the tab pages to the application's.
    QApplication::setFont(WindowFont(12));
    setFont(WindowFont(12));
    setWindowIcon(QIcon(QStringLiteral(":/images/varnelo.png")));
    CreateControls();
    ConnectHandlers();
    SetTabOrder();
    Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateControls()
{
    StatusBar1 = Place<QStatusBar>(this, "StatusBar1", 0, 486, 519, 22);
    StatusBar1->setSizeGripEnabled(false);

    Button1 = PlaceButton<QPushButton>(this, "Button1", 423, 458, 75, 25, QStringLiteral("退出"));
    Edit_SoftVer = Place<QLineEdit>(this, "Edit_SoftVer", 8, 462, 121, 20);
    Edit_SoftVer->setText(QStringLiteral("1.0"));
    Edit_SoftVer->setVisible(false);
    Button2 =
        PlaceButton<QPushButton>(this, "Button2", 333, 458, 75, 25, QStringLiteral("软件更新"));

    PageControl1 = Place<QTabWidget>(this, "PageControl1", 0, 0, 519, 452);
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QString());
    PageControl1->addTab(TabSheet2, QStringLiteral("关于"));
    PageControl1->setCurrentWidget(TabSheet1);

    Button3 = PlaceButton<QPushButton>(this, "Button3", 212, 458, 103, 25,
                                       QStringLiteral("在线文本工具"));

    GroupBox1 = PlaceFrame(TabSheet1, "GroupBox1", 0, 193);
    Memo1 = PlaceMemo(GroupBox1, "Memo1", 2, 14, 507, 139);
    Memo1->setPlainText(QStringLiteral("你好，你好，你好"));

    GroupBox2 = PlaceFrame(TabSheet1, "GroupBox2", 193, 72);
    // The letter options are wider than 113 px so that their captions are never cut.
    RadioButton1 = PlaceButton<QRadioButton>(GroupBox2, "RadioButton1", 16, 16, 81, 17,
                                             QStringLiteral("随机数字"));
    RadioButton1->setChecked(true);
    RadioButton2 = PlaceButton<QRadioButton>(GroupBox2, "RadioButton2", 121, 16, 121, 17,
                                             QStringLiteral("随机字母（小写）"));
    Button5 =
        PlaceButton<QPushButton>(GroupBox2, "Button5", 419, 25, 75, 25, QStringLiteral("生成"));
    RadioButton3 = PlaceButton<QRadioButton>(GroupBox2, "RadioButton3", 273, 16, 121, 17,
                                             QStringLiteral("随机字母（大写）"));
    RadioButton4 = PlaceButton<QRadioButton>(GroupBox2, "RadioButton4", 16, 39, 113, 17,
                                             QStringLiteral("随机数字+字母"));

    GroupBox3 = PlaceFrame(TabSheet1, "GroupBox3", 265, 156);
    Memo2 = PlaceMemo(GroupBox3, "Memo2", 2, 14, 507, 107);

    Label1 = Place<QLabel>(TabSheet2, "Label1", 152, 48, 208, 16);
    Label1->setText(QStringLiteral("扫描微信二维码订制高级需求"));
    Label1->setFont(WindowFont(16));
    Label1->setWordWrap(true);
    Image1 = Place<QLabel>(TabSheet2, "Image1", 136, 104, 233, 233);
    Image1->setScaledContents(true);
    Image1->setPixmap(varnelo::AboutPicture());
}

void TForm1::ConnectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
}

void TForm1::SetTabOrder()
{
    const QWidget *const order[] = {Button1,      Edit_SoftVer, Button2,      PageControl1,
                                    Memo1,        RadioButton1, RadioButton2, Button5,
                                    RadioButton3, RadioButton4, Memo2,        Button3};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget *>(order[i]), const_cast<QWidget *>(order[i + 1]));
}

void TForm1::FormCreate()
{
    SoftCode = QStringLiteral("varnelokit");
    SoftName = QStringLiteral("Varnelo");
    setWindowTitle(SoftName + Edit_SoftVer->text());
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), SoftName);
}

varnelo::TSuffixKind TForm1::CheckedSuffixKind() const
{
    if (RadioButton2->isChecked())
        return varnelo::TSuffixKind::skLowerLetter;
    if (RadioButton3->isChecked())
        return varnelo::TSuffixKind::skUpperLetter;
    if (RadioButton4->isChecked())
        return varnelo::TSuffixKind::skDigitOrLetter;
    return varnelo::TSuffixKind::skDigit;
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Button2Click()
{
    varnelo::OpenWebPage(varnelo::UpdateSiteUrl, SoftCode.toStdString(),
                         Edit_SoftVer->text().toStdString());
}

void TForm1::Button3Click()
{
    varnelo::OpenWebPage(varnelo::TextToolSiteUrl, SoftCode.toStdString(),
                         Edit_SoftVer->text().toStdString());
}

void TForm1::Button5Click()
{
    QString input = Memo1->RawText();
    const varnelo::TSuffixKind kind = CheckedSuffixKind();
    Memo2->clear();
    Memo2->SetWrappedText(varnelo::GenerateText(std::move(input), kind));
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!centred_ && screen()) {
        centred_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool TForm1::event(QEvent *event)
{
    // The status bar stays empty: no status tip reaches it.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QWidget::event(event);
}
