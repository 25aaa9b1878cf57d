// The window under an address-space limit: a "生成" or a paste that does not
// fit changes neither box, says so in the window's message box, and the
// window goes on working. The limit is this test process's own.
#include "textbox/TextBoxHost.h"
#include "ui/TextBox.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Room left above what the process maps now (in bytes): a text of
// kInputUnits fits once and a half, but neither "生成" on it (a copy of it,
// then twice what it keeps) nor a paste of as many units (the box's buffer
// and the undo history's copy).
constexpr rlim_t kHeadroom = 40u << 20;
constexpr std::size_t kInputUnits = 12'000'000;

std::u16string Repeated(std::u16string_view piece, std::size_t units)
{
    std::u16string text;
    text.reserve(units);
    while (text.size() + piece.size() <= units)
        text += piece;
    return text;
}

rlim_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// The address-space limit while it lives: raised back after.
class AddressSpaceLimit {
public:
    AddressSpaceLimit()
    {
        getrlimit(RLIMIT_AS, &before_);
        rlimit limited = before_;
        limited.rlim_cur = MappedBytes() + kHeadroom;
        set_ = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &before_); }
    bool Set() const { return set_; }

private:
    rlimit before_{};
    bool set_ = false;
};

QMessageBox *OutOfMemoryMessage(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        if (box->isVisible() &&
            box->text() == QString::fromUtf16(varnelo::textbox::kOutOfMemoryMessage.data(),
                                              varnelo::textbox::kOutOfMemoryMessage.size()))
            return box;
    return nullptr;
}

} // namespace

class TestWindowMemory : public QObject {
    Q_OBJECT

private slots:
    void whatDoesNotFitChangesNothing();
};

void TestWindowMemory::whatDoesNotFitChangesNothing()
{
    TForm1 form;
    form.show();
    const std::u16string input = Repeated(u"世界ab\r\n", kInputUnits);
    const std::u16string pasted = Repeated(u"pasted ", kInputUnits);
    form.Memo1->Controller().SetText(input);
    form.Memo1->FinishLayout();
    form.Memo2->Controller().SetText(u"the earlier output");
    QCoreApplication::processEvents();

    AddressSpaceLimit limit;
    QVERIFY(limit.Set());
    form.Button5Click();
    QVERIFY(form.Memo1->Model().ContiguousText() == input);
    QVERIFY(form.Memo2->Model().ContiguousText() == u"the earlier output");
    QTRY_VERIFY(OutOfMemoryMessage(&form));
    OutOfMemoryMessage(&form)->accept();
    QTRY_VERIFY(!OutOfMemoryMessage(&form));

    // A paste too long for what is left.
    form.Memo2->Controller().ReplaceSelection(pasted);
    QVERIFY(form.Memo2->Model().ContiguousText() == u"the earlier output");
    QVERIFY(!form.Memo2->Model().CanUndo());
    QTRY_VERIFY(OutOfMemoryMessage(&form));
    OutOfMemoryMessage(&form)->accept();

    // The window goes on: a short text is generated, and undone, as ever.
    form.Memo1->setPlainText(QStringLiteral("你好"));
    form.Button5Click();
    QCOMPARE(form.Memo2->Model().Size(), std::size_t{4});
    form.Memo1->Controller().TypeText(u"!");
    form.Memo1->undo();
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("你好"));
    QCoreApplication::processEvents();
    QVERIFY(!OutOfMemoryMessage(&form));
}

int main(int argc, char **argv)
{
#if defined(__SANITIZE_ADDRESS__)
    std::puts("SKIP: the address sanitizer's shadow memory does not fit under an address-space "
              "limit");
    return 77;
#endif
    QApplication application(argc, argv);
    TestWindowMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_memory.moc"
