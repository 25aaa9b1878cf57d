// The main window: the generator tab, the about tab, the row of buttons and
// the status bar, built from the shared table of the window (form/FormLayout.h).
// Its handlers wire the controls to the core and the links.
#pragma once

#include "interleave/RandomSources.h"

#include <QWidget>

#include <map>
#include <string_view>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;

namespace varnelo {
class TextBox;
}

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QStatusBar *StatusBar1;
    QPushButton *Button1;
    QLineEdit *Edit_SoftVer;
    QPushButton *Button2;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QLabel *Label1;
    QGroupBox *GroupBox1;
    QGroupBox *GroupBox2;
    QGroupBox *GroupBox3;
    varnelo::TextBox *Memo1;
    varnelo::TextBox *Memo2;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QPushButton *Button5;
    QRadioButton *RadioButton3;
    QRadioButton *RadioButton4;
    QLabel *Image1;
    QPushButton *Button3;

    // The filler kind of the checked option button.
    varnelo::TSuffixKind CheckedFillerKind() const;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button5Click();
    void Button3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();
    void BindControls();
    void ConnectHandlers();
    void SetTabOrder();

    // The widget made for each control of the window's table, by the control's name.
    std::map<std::string_view, QWidget *> controls_;
    bool centred_ = false;
};

// The one main window of the process, while it exists.
extern TForm1 *Form1;
// The product's display name and tag, filled by FormCreate.
extern QString SoftName;
extern QString SoftCode;
