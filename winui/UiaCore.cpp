/*
 * Reaches UI Automation through pointers looked up at run time in uiautomationcore.dll, so the
 * program still starts where the library or one of its functions is absent. Each calling wrapper
 * looks its function up once, on first use, and keeps the pointer; if there is none, it returns a
 * failure or a neutral value.
 */
#include "winui/UiaCore.h"

namespace varnelo::win::uia {
namespace {

// Loaded on first use and never freed, because the wrappers keep pointers into it.
HMODULE Core()
{
    static const HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
    return core;
}

// The function by its name, or null. FARPROC goes through void (*)(), the
// one function type a cast from any other is allowed to.
template <typename Function> Function *Find(const char *name)
{
    const HMODULE core = Core();
    if (!core)
        return nullptr;
    const auto found = reinterpret_cast<void (*)()>(GetProcAddress(core, name));
    return reinterpret_cast<Function *>(found);
}

} // namespace

bool CoreProvides(const char *function)
{
    // The type void() is a placeholder: the pointer is only compared with null, never called.
    return Find<void()>(function) != nullptr;
}

LRESULT ReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                 IRawElementProviderSimple *provider)
{
    using Function = LRESULT WINAPI(HWND, WPARAM, LPARAM, IRawElementProviderSimple *);
    static Function *const function = Find<Function>("UiaReturnRawElementProvider");
    return function ? function(window, wParam, lParam, provider) : 0;
}

// The result is set to null first, so the caller finds a defined value even when the function is
// absent.
HRESULT HostProviderFromHwnd(HWND window, IRawElementProviderSimple **provider)
{
    using Function = HRESULT WINAPI(HWND, IRawElementProviderSimple **);
    static Function *const function = Find<Function>("UiaHostProviderFromHwnd");
    *provider = nullptr;
    return function ? function(window, provider) : E_NOTIMPL;
}

bool ClientsAreListening()
{
    using Function = BOOL WINAPI();
    static Function *const function = Find<Function>("UiaClientsAreListening");
    // An absent function counts as nobody listening.
    return function && function();
}

HRESULT RaiseAutomationEvent(IRawElementProviderSimple *provider, EVENTID event)
{
    using Function = HRESULT WINAPI(IRawElementProviderSimple *, EVENTID);
    static Function *const function = Find<Function>("UiaRaiseAutomationEvent");
    return function ? function(provider, event) : E_NOTIMPL;
}

HRESULT DisconnectProvider(IRawElementProviderSimple *provider)
{
    using Function = HRESULT WINAPI(IRawElementProviderSimple *);
    static Function *const function = Find<Function>("UiaDisconnectProvider");
    return function ? function(provider) : E_NOTIMPL;
}

HRESULT GetReservedNotSupportedValue(IUnknown **value)
{
    using Function = HRESULT WINAPI(IUnknown **);
    static Function *const function = Find<Function>("UiaGetReservedNotSupportedValue");
    *value = nullptr;
    return function ? function(value) : E_NOTIMPL;
}

} // namespace varnelo::win::uia
