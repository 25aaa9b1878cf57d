#include "winui/InputMethod.h"

#include <imm.h>

namespace varnelo::win {
namespace {

// The window's input context for the length of one change; none where no
// input method is active, and then there is nothing to change.
class InputContext {
public:
    explicit InputContext(HWND window) : window_(window), context_(ImmGetContext(window)) {}
    ~InputContext()
    {
        if (context_)
            ImmReleaseContext(window_, context_);
    }
    InputContext(const InputContext &) = delete;
    InputContext &operator=(const InputContext &) = delete;

    HIMC get() const { return context_; }

private:
    HWND window_;
    HIMC context_;
};

} // namespace

void PlaceComposition(HWND window, POINT point)
{
    const InputContext context(window);
    if (!context.get())
        return;
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = point;
    ImmSetCompositionWindow(context.get(), &form);
}

void SetCompositionFont(HWND window, HFONT font)
{
    const InputContext context(window);
    LOGFONTW description{};
    if (context.get() && GetObjectW(font, sizeof description, &description) != 0)
        ImmSetCompositionFontW(context.get(), &description);
}

} // namespace varnelo::win
