#include "ui/Unit1.h"

#include "form/FormLayout.h"
#include "interleave/GenerateText.h"
#include "links/WebLinks.h"
#include "ui/AboutPicture.h"
#include "ui/TextBox.h"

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

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

TForm1 *Form1 = nullptr;
QString SoftName;
QString SoftCode;

namespace {

namespace form = varnelo::form;

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The Qt window's own adjustments to the shared layout, and its only ones:
// - the letter options are 121 px wide, not 113, so that their captions are
//   never cut in this toolkit's fonts;
// - the status bar is 22 px high at 0,486 rather than 19 px at 0,489: the extra
//   height comes out of the free space above it, so it still ends at the
//   window's bottom edge.
struct Adjustment {
    std::string_view name;
    form::Bounds bounds;
};
constexpr std::array kQtAdjustments = {
    Adjustment{"RadioButton2", {121, 16, 121, 17}},
    Adjustment{"RadioButton3", {273, 16, 121, 17}},
    Adjustment{"StatusBar1", {0, 486, 519, 22}},
};

QRect QtGeometry(const form::ControlRow &control)
{
    const auto adjusted = std::ranges::find(kQtAdjustments, control.name, &Adjustment::name);
    const form::Bounds &bounds =
        adjusted == kQtAdjustments.end() ? control.bounds : adjusted->bounds;
    return {bounds.left, bounds.top, bounds.width, bounds.height};
}

// The table's face where it exists; elsewhere a comparable CJK serif face of the same size.
QString WindowFontFamily()
{
    const QStringList candidates = {
        FromUtf8(form::kWindowFontFamily), FromUtf8(form::kWindowFontFamilyLatinName),
        QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")};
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

varnelo::TextBox *CreateMemo(QWidget *parent, const QString &text)
{
    auto *memo = new varnelo::TextBox(parent);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (!text.isEmpty())
        memo->setPlainText(text);
    return memo;
}

// A page is placed by its page control, which shows its caption on the tab.
QWidget *CreatePage(QWidget *pageControl, const QString &caption)
{
    auto *tabs = qobject_cast<QTabWidget *>(pageControl);
    Q_ASSERT(tabs);
    auto *page = new QWidget(tabs);
    tabs->addTab(page, caption);
    return page;
}

QWidget *CreateControl(const form::ControlRow &control, QWidget *parent)
{
    using enum form::ControlKind;
    const QString text = FromUtf8(control.text);
    switch (control.kind) {
    case StatusBar: {
        auto *bar = new QStatusBar(parent);
        bar->setSizeGripEnabled(false);
        return bar;
    }
    case PushButton:
        return new QPushButton(text, parent);
    case LineEdit:
        return new QLineEdit(text, parent);
    case PageControl:
        return new QTabWidget(parent);
    case TabSheet:
        return CreatePage(parent, text);
    case GroupBox:
        return new QGroupBox(text, parent);
    case Memo:
        return CreateMemo(parent, text);
    case RadioButton: {
        auto *option = new QRadioButton(text, parent);
        option->setChecked(control.checked);
        return option;
    }
    case Label: {
        auto *label = new QLabel(text, parent);
        label->setFont(WindowFont(form::kLabelFontPixels));
        label->setWordWrap(true);
        return label;
    }
    case Image: {
        auto *picture = new QLabel(parent);
        picture->setScaledContents(true);
        picture->setPixmap(varnelo::AboutPicture());
        return picture;
    }
    }
    qFatal("%.*s: unknown kind of control", static_cast<int>(control.name.size()),
           control.name.data());
}

// The controls inside parent in tab order, each followed by what lies inside
// it, so that a page control's pages come right after it. Pages and frames have
// no tab stop of their own, but lead to the controls they hold.
void AppendInTabOrder(std::string_view parent, std::vector<const form::ControlRow *> &chain)
{
    std::vector<const form::ControlRow *> children;
    for (const form::ControlRow &control : form::Controls()) {
        if (control.parent == parent)
            children.push_back(&control);
    }
    std::ranges::stable_sort(children, {}, [](const form::ControlRow *control) {
        return control->tabOrder < 0 ? INT_MAX : control->tabOrder;
    });
    for (const form::ControlRow *child : children) {
        chain.push_back(child);
        AppendInTabOrder(child->name, chain);
    }
}

template <typename Widget>
void Bind(Widget *&member, const std::map<std::string_view, QWidget *> &controls,
          std::string_view name)
{
    const auto found = controls.find(name);
    member = found == controls.end() ? nullptr : qobject_cast<Widget *>(found->second);
    if (!member)
        qFatal("the window's table has no %.*s of the expected kind", static_cast<int>(name.size()),
               name.data());
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(FromUtf8(form::kWindowName));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(form::kClientWidth, form::kClientHeight);
    // Application-wide rather than on the window alone: the style sheet's polish
    // resets the inherited font of the tab pages to the application's.
    QApplication::setFont(WindowFont(form::kWindowFontPixels));
    setFont(WindowFont(form::kWindowFontPixels));
    setWindowIcon(QIcon(QStringLiteral(":/images/varnelo.png")));
    CreateControls();
    BindControls();
    PageControl1->setCurrentWidget(TabSheet1); // the generator, not the about page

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

// Every control of the table, parents first, so each one's parent already exists.
void TForm1::CreateControls()
{
    controls_[form::kWindowName] = this;
    for (const form::ControlRow &control : form::Controls()) {
        QWidget *widget = CreateControl(control, controls_.at(control.parent));
        widget->setObjectName(FromUtf8(control.name));
        if (control.kind != form::ControlKind::TabSheet)
            widget->setGeometry(QtGeometry(control));
        if (!control.visible)
            widget->hide();
        controls_[control.name] = widget;
    }
}

void TForm1::BindControls()
{
    Bind(StatusBar1, controls_, "StatusBar1");
    Bind(Button1, controls_, "Button1");
    Bind(Edit_SoftVer, controls_, "Edit_SoftVer");
    Bind(Button2, controls_, "Button2");
    Bind(PageControl1, controls_, "PageControl1");
    Bind(TabSheet1, controls_, "TabSheet1");
    Bind(TabSheet2, controls_, "TabSheet2");
    Bind(Label1, controls_, "Label1");
    Bind(GroupBox1, controls_, "GroupBox1");
    Bind(GroupBox2, controls_, "GroupBox2");
    Bind(GroupBox3, controls_, "GroupBox3");
    Bind(Memo1, controls_, "Memo1");
    Bind(Memo2, controls_, "Memo2");
    Bind(RadioButton1, controls_, "RadioButton1");
    Bind(RadioButton2, controls_, "RadioButton2");
    Bind(Button5, controls_, "Button5");
    Bind(RadioButton3, controls_, "RadioButton3");
    Bind(RadioButton4, controls_, "RadioButton4");
    Bind(Image1, controls_, "Image1");
    Bind(Button3, controls_, "Button3");
}

void TForm1::ConnectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
}

// The table's order within each parent, depth first; only the widgets that take
// focus by Tab join the chain.
void TForm1::SetTabOrder()
{
    std::vector<const form::ControlRow *> order;
    AppendInTabOrder(form::kWindowName, order);
    QWidget *previous = nullptr;
    for (const form::ControlRow *control : order) {
        QWidget *widget = controls_.at(control->name);
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
}

void TForm1::FormCreate()
{
    SoftCode = FromUtf8(form::kSoftCode);
    SoftName = FromUtf8(form::kSoftName);
    setWindowTitle(SoftName + Edit_SoftVer->text());
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), SoftName);
}

varnelo::TSuffixKind TForm1::CheckedFillerKind() const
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
    const varnelo::TSuffixKind kind = CheckedFillerKind();
    // Read once from the input box and written straight into the output
    // box's own buffer: a huge result is never copied. The earlier output
    // goes once the new one is whole, so that it stays should memory run out.
    const std::u16string_view input = Memo1->Model().ContiguousText();
    Memo2->SetTextWith([&](const varnelo::textbox::TextRoom &room) {
        return varnelo::GenerateTextInto(input, kind, room);
    });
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
