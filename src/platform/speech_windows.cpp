// Speech on Windows: NVDA's controller client, JAWS's automation object, UI Automation
// notifications and SAPI, each reached without a header or a library of theirs; every call that
// a system may lack is looked up at run time.

#ifdef _WIN32

#include <windows.h>
// After windows.h, which they need.
#include <oleauto.h>
#include <uiautomationcore.h>

#include <cwchar>
#include <initializer_list>
#include <vector>

#include "platform/platform.h"
#include "platform/screen_reader_running.h"
#include "platform/wide.h"

namespace zerbavo::platform {

namespace {

// NVDA's controller client, declared here rather than taken from its SDK.
using TestIfRunning = int(__stdcall*)();
using SpeakText = int(__stdcall*)(const wchar_t*);

// JAWS's automation object and SAPI's voice, reached by name through IDispatch.
constexpr const wchar_t* JAWS_PROG_ID = L"FreedomSci.JawsApi";
constexpr const wchar_t* JAWS_WINDOW_CLASS = L"JFWUI2";
constexpr const wchar_t* SAPI_PROG_ID = L"SAPI.SpVoice";
constexpr LONG SAPI_ASYNC_PLAIN_TEXT = 1 | 16;  // SVSFlagsAsync | SVSFIsNotXML
constexpr WORD ARABIC = 0x01;                   // the primary language of every Arabic locale

// UI Automation's notification kinds and processing, as its documentation numbers them.
constexpr int NOTIFICATION_KIND_OTHER = 4;
constexpr int NOTIFICATION_PROCESSING_IMPORTANT_ALL = 0;  // none dropped, in order
constexpr GUID IID_RAW_ELEMENT_PROVIDER_SIMPLE = {
    0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
constexpr LONG UIA_ROOT_OBJECT_ID = -25;  // WM_GETOBJECT's question for the provider
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using ReturnRawElementProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);

// A function of a system DLL, which stays loaded for the run; null where the system lacks it.
template <typename Function>
Function system_function(const wchar_t* dll, const char* name) {
    const HMODULE module = LoadLibraryW(dll);
    if (!module) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// NVDA's test, while its client is loaded: the reader detection asks it too.
TestIfRunning nvda_test = nullptr;

class Bstr {
public:
    explicit Bstr(const std::wstring& text)
        : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return value_; }

private:
    BSTR value_;
};

// An IDispatch reached by member names; released when it goes.
class Automation {
public:
    Automation() = default;
    explicit Automation(IDispatch* object) : object_(object) {}
    ~Automation() { reset(); }
    Automation(Automation&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    Automation& operator=(Automation&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }

    // The object registered under `prog_id`, from its own DLL or its running server.
    static Automation create(const wchar_t* prog_id) {
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(prog_id, &clsid))) return {};
        IDispatch* object = nullptr;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                    IID_IDispatch, reinterpret_cast<void**>(&object))))
            return {};
        return Automation(object);
    }

    explicit operator bool() const { return object_ != nullptr; }
    IDispatch* get() const { return object_; }
    void reset() {
        if (object_) object_->Release();
        object_ = nullptr;
    }

    // Calls a member with its arguments in their natural order; false when it failed. VARIANTs
    // passed in stay the caller's.
    bool call(const wchar_t* member, WORD kind, std::initializer_list<VARIANT> args,
              VARIANT* result) const {
        if (!object_) return false;
        DISPID id;
        LPOLESTR name = const_cast<LPOLESTR>(member);
        if (FAILED(object_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id)))
            return false;
        std::vector<VARIANT> reversed(args.begin(), args.end());  // IDispatch takes them last first
        for (size_t i = 0; i < reversed.size() / 2; ++i)
            std::swap(reversed[i], reversed[reversed.size() - 1 - i]);
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        DISPID put = DISPID_PROPERTYPUT;
        if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            params.rgdispidNamedArgs = &put;
            params.cNamedArgs = 1;
        }
        VARIANT ignored;
        VariantInit(&ignored);
        VARIANT* out = result ? result : &ignored;
        VariantInit(out);
        const HRESULT status = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                                               out, nullptr, nullptr);
        VariantClear(&ignored);
        return SUCCEEDED(status);
    }

    // A member's result as an object; empty when it is none.
    Automation object(const wchar_t* member, WORD kind, std::initializer_list<VARIANT> args) const {
        VARIANT result;
        if (!call(member, kind, args, &result)) return {};
        if (result.vt != VT_DISPATCH || !result.pdispVal) {
            VariantClear(&result);
            return {};
        }
        return Automation(result.pdispVal);  // the reference moves into the wrapper
    }

private:
    IDispatch* object_ = nullptr;
};

VARIANT text_argument(BSTR text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = text;
    return value;
}

VARIANT long_argument(LONG number) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

// Whether a SAPI language attribute ("401;c01", hexadecimal locale ids) names Arabic.
bool arabic_language(const std::wstring& attribute) {
    size_t start = 0;
    while (start <= attribute.size()) {
        const size_t end = std::min(attribute.find(L';', start), attribute.size());
        const std::wstring part = attribute.substr(start, end - start);
        wchar_t* rest = nullptr;
        const unsigned long id = std::wcstoul(part.c_str(), &rest, 16);
        if (!part.empty() && rest && *rest == L'\0' && (id & 0x3ff) == ARABIC) return true;
        start = end + 1;
    }
    return false;
}

// The element whose UI Automation notifications carry the text: a small window of ours inside
// the main window, so that readers take the notifications as the program's own.
class NotificationProvider final : public IRawElementProviderSimple {
public:
    explicit NotificationProvider(HWND window) : window_(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_RAW_ELEMENT_PROVIDER_SIMPLE)) {
            *out = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (!options) return E_POINTER;
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                                ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override {
        if (!pattern) return E_POINTER;
        *pattern = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);  // the host window's own answers serve
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (!host) return E_POINTER;
        *host = nullptr;
        static const auto from_window = system_function<HostProviderFromHwnd>(
            L"uiautomationcore.dll", "UiaHostProviderFromHwnd");
        return from_window ? from_window(window_, host) : S_OK;
    }

private:
    HWND window_;
    LONG references_ = 1;
};

struct NotificationWindow {
    HWND window = nullptr;
    NotificationProvider* provider = nullptr;
};

NotificationWindow& notification_window() {
    static NotificationWindow current;
    return current;
}

ReturnRawElementProvider return_provider() {
    static const auto call = system_function<ReturnRawElementProvider>(
        L"uiautomationcore.dll", "UiaReturnRawElementProvider");
    return call;
}

LRESULT CALLBACK notification_window_procedure(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
    NotificationWindow& current = notification_window();
    const ReturnRawElementProvider answer = return_provider();
    if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == UIA_ROOT_OBJECT_ID && answer &&
        window == current.window && current.provider)
        return answer(window, wparam, lparam, current.provider);
    if (message == WM_DESTROY && window == current.window) {
        // Readers holding the provider learn that it is gone.
        if (answer) answer(window, 0, 0, nullptr);
        if (current.provider) current.provider->Release();
        current = {};
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class WindowsSpeech : public SpeechClient {
public:
    explicit WindowsSpeech(const std::filesystem::path& root) {
        // The GUI thread's apartment, never left: the objects made in it live to the end.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const char* name =
            pointer_width() == 32 ? "nvdaControllerClient32.dll" : "nvdaControllerClient64.dll";
        nvda_library_ = DynamicLibrary::open(root / name);
        if (nvda_library_) {
            nvda_test_ = reinterpret_cast<TestIfRunning>(
                nvda_library_->symbol("nvdaController_testIfRunning"));
            nvda_speak_ =
                reinterpret_cast<SpeakText>(nvda_library_->symbol("nvdaController_speakText"));
            if (!nvda_test_ || !nvda_speak_) nvda_library_.reset();
        }
        if (nvda_library_) nvda_test = nvda_test_;
    }
    ~WindowsSpeech() override {
        if (nvda_test == nvda_test_) nvda_test = nullptr;
    }
    WindowsSpeech(const WindowsSpeech&) = delete;
    WindowsSpeech& operator=(const WindowsSpeech&) = delete;

    // With NVDA's client, its status as ever (1 holds the text back); a status that says NVDA
    // is not running lets the other routes try first. Without it, 1 when no route could speak.
    std::optional<int> test_if_running() override {
        const int nvda_status = nvda_library_ ? nvda_test_() : 1;
        if (nvda_library_ && (nvda_status == 0 || nvda_status == 1)) return nvda_status;
        if (screen_reader_running() != ScreenReader::none || sapi_voice()) return 0;
        return nvda_status;  // NVDA's "not running" still hands the text to its client
    }

    bool speak_text(const std::string& text) override {
        const std::wstring wide = widen(text);
        const ScreenReader reader = screen_reader_running();
        if (reader == ScreenReader::nvda && nvda_library_) return speak_nvda(wide);
        if (reader == ScreenReader::jaws && speak_jaws(wide)) return true;
        if (reader != ScreenReader::jaws) jaws_.reset();  // JAWS left: its object goes too
        if (reader != ScreenReader::none && notify(wide)) return true;
        if (reader == ScreenReader::none && speak_sapi(wide)) return true;
        if (nvda_library_) return speak_nvda(wide);
        return false;
    }

private:
    bool speak_nvda(const std::wstring& text) {
        nvda_speak_(text.c_str());  // its status tells nothing the caller acts on
        return true;
    }

    bool speak_jaws(const std::wstring& text) {
        if (!jaws_) jaws_ = Automation::create(JAWS_PROG_ID);
        const Bstr said(text);
        VARIANT flush;
        VariantInit(&flush);
        flush.vt = VT_BOOL;
        flush.boolVal = VARIANT_FALSE;  // queued behind what JAWS is saying
        VARIANT result;
        if (!jaws_.call(L"SayString", DISPATCH_METHOD, {text_argument(said.get()), flush},
                        &result)) {
            jaws_.reset();  // a JAWS that restarted needs a new object
            return false;
        }
        const bool spoken = result.vt != VT_BOOL || result.boolVal != VARIANT_FALSE;
        VariantClear(&result);
        return spoken;
    }

    bool notify(const std::wstring& text) {
        const auto raise = speech_system_calls().raise_notification;
        NotificationProvider* provider = notification_window().provider;
        if (!raise || !provider) return false;
        const Bstr said(text), activity(L"zerbavo");
        return SUCCEEDED(raise(static_cast<IRawElementProviderSimple*>(provider),
                               NOTIFICATION_KIND_OTHER, NOTIFICATION_PROCESSING_IMPORTANT_ALL,
                               said.get(), activity.get()));
    }

    // SAPI's voice set to an Arabic one, looked for once; none when no Arabic voice exists.
    bool sapi_voice() {
        if (sapi_checked_) return static_cast<bool>(sapi_);
        sapi_checked_ = true;
        Automation voice = Automation::create(SAPI_PROG_ID);
        const Bstr none(L"");
        const Automation voices = voice.object(
            L"GetVoices", DISPATCH_METHOD, {text_argument(none.get()), text_argument(none.get())});
        VARIANT count;
        if (!voices.call(L"Count", DISPATCH_PROPERTYGET, {}, &count) || count.vt != VT_I4)
            return false;
        const Bstr language(L"Language");
        for (LONG i = 0; i < count.lVal; ++i) {
            const Automation token = voices.object(L"Item", DISPATCH_METHOD, {long_argument(i)});
            VARIANT attribute;
            if (!token.call(L"GetAttribute", DISPATCH_METHOD, {text_argument(language.get())},
                            &attribute))
                continue;
            const bool arabic =
                attribute.vt == VT_BSTR && attribute.bstrVal && arabic_language(attribute.bstrVal);
            VariantClear(&attribute);
            if (!arabic) continue;
            VARIANT chosen;
            VariantInit(&chosen);
            chosen.vt = VT_DISPATCH;
            chosen.pdispVal = token.get();
            if (voice.call(L"Voice", DISPATCH_PROPERTYPUTREF, {chosen}, nullptr)) {
                sapi_ = std::move(voice);
                return true;
            }
        }
        return false;  // never an English voice reading Arabic
    }

    bool speak_sapi(const std::wstring& text) {
        if (!sapi_voice()) return false;
        const Bstr said(text);
        return sapi_.call(L"Speak", DISPATCH_METHOD,
                          {text_argument(said.get()), long_argument(SAPI_ASYNC_PLAIN_TEXT)},
                          nullptr);
    }

    std::unique_ptr<DynamicLibrary> nvda_library_;
    TestIfRunning nvda_test_ = nullptr;
    SpeakText nvda_speak_ = nullptr;
    Automation jaws_;
    Automation sapi_;
    bool sapi_checked_ = false;
};

}  // namespace

SpeechSystemCalls& speech_system_calls() {
    static SpeechSystemCalls calls = [] {
        SpeechSystemCalls loaded;
        loaded.raise_notification = system_function<decltype(loaded.raise_notification)>(
            L"uiautomationcore.dll", "UiaRaiseNotificationEvent");
        return loaded;
    }();
    return calls;
}

void set_speech_window(void* native_window) {
    NotificationWindow& current = notification_window();
    if (current.window) DestroyWindow(current.window);
    if (!native_window) return;
    static const wchar_t* const window_class = [] {
        WNDCLASSW kind{};
        kind.lpfnWndProc = notification_window_procedure;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"zerbavo speech";
        RegisterClassW(&kind);
        return kind.lpszClassName;
    }();
    // No size and no input: it only answers the readers' questions for its provider.
    const HWND window = CreateWindowExW(0, window_class, L"", WS_CHILD | WS_VISIBLE | WS_DISABLED,
                                        0, 0, 0, 0, static_cast<HWND>(native_window), nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (!window) return;
    current.window = window;
    current.provider = new NotificationProvider(window);
}

ScreenReader screen_reader_running() {
    // In the order of the speech routes, NVDA first.
    if ((nvda_test && nvda_test() == 0) || FindWindowW(L"wxWindowClassNR", L"NVDA"))
        return ScreenReader::nvda;
    if (FindWindowW(JAWS_WINDOW_CLASS, nullptr)) return ScreenReader::jaws;
    BOOL running = FALSE;
    if (SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0) && running)
        return ScreenReader::other;
    return ScreenReader::none;
}

std::unique_ptr<SpeechClient> open_speech_client(const std::filesystem::path& root) {
    return std::make_unique<WindowsSpeech>(root);
}

}  // namespace zerbavo::platform

#endif
