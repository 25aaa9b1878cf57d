// Start-up on Windows: the single-instance guard before any window exists,
// then the main window and the message loop.
#include "app/InstanceMutex.h"
#include "winui/ErrorBox.h"
#include "winui/Unit1.h"
#include "winui/WideText.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    const varnelo::InstanceClaimResult guard = varnelo::ClaimInstanceMutex();
    if (guard.claim == varnelo::InstanceClaim::HeldElsewhere)
        return 0;
    if (guard.claim == varnelo::InstanceClaim::Failed) {
        // A silent end here would look like a second instance: say why instead.
        const std::wstring reason = L"无法建立单实例锁：" + varnelo::win::Widen(guard.reason);
        varnelo::win::ShowErrorBox(L"xxxxxxxxxxx", reason);
        return 1;
    }

    // The light system theme with the version 6 controls (from the manifest) is
    // the style "Light": it is always there, so it can never be missing.
    TForm1 form(instance);
    form.Show(showCommand);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!form.TranslateAccelerator(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    SoftName.clear();
    SoftCode.clear();
    return 0;
}
