// The functions of the system's UI Automation core (uiautomationcore.dll) a
// provider calls. MinGW-w64 ships no import library for that DLL, so they are
// looked up when first called; where the system lacks one, it reports
// failure (E_NOTIMPL, 0 or false) and the provider carries on without it.
#pragma once

#include <uiautomationcore.h>

namespace varnelo::win::uia {

// True if the system's core has this function.
bool CoreProvides(const char *function);

LRESULT ReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                 IRawElementProviderSimple *provider);
HRESULT HostProviderFromHwnd(HWND window, IRawElementProviderSimple **provider);
bool ClientsAreListening();
HRESULT RaiseAutomationEvent(IRawElementProviderSimple *provider, EVENTID event);
HRESULT DisconnectProvider(IRawElementProviderSimple *provider);
HRESULT GetReservedNotSupportedValue(IUnknown **value);

} // namespace varnelo::win::uia
