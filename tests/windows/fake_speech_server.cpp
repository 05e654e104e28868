// Stands in for JAWS and for SAPI, which cannot run here: an in-process COM server whose two
// objects answer by name through IDispatch as "FreedomSci.JawsApi" (SayString) and
// "SAPI.SpVoice" (GetVoices, Voice, Speak) do, registered in the test prefix. Exported
// beside them: the test's controls (JAWS's window, the system's screen-reader flag, the voices
// installed, what JAWS answers) and the record of every text spoken.

#include <windows.h>

#include <oleauto.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ours, made up for the tests.
constexpr CLSID JAWS_CLSID = {
    0x5b1f1a40, 0x2f1e, 0x4c43, {0x9a, 0x51, 0x0a, 0x8e, 0x61, 0x2d, 0x11, 0x01}};
constexpr CLSID VOICE_CLSID = {
    0x5b1f1a40, 0x2f1e, 0x4c43, {0x9a, 0x51, 0x0a, 0x8e, 0x61, 0x2d, 0x11, 0x02}};
// The same two ids in text form, as the registry keys need them. They must be changed together
// with the structures above, or COM would load this DLL and ask it for a class it does not know.
constexpr const wchar_t* JAWS_CLSID_TEXT = L"{5B1F1A40-2F1E-4C43-9A51-0A8E612D1101}";
constexpr const wchar_t* VOICE_CLSID_TEXT = L"{5B1F1A40-2F1E-4C43-9A51-0A8E612D1102}";

// This DLL's own handle, set in DllMain; it gives the path to register and owns the windows made
// here.
HMODULE self = nullptr;
std::wstring heard;                   // "route(detail):text\n" for each text spoken
std::vector<std::wstring> languages;  // of the installed voices
// When false, SayString still succeeds as a call but returns false and records nothing.
bool jaws_answers = true;
HWND jaws_window = nullptr;

using Arguments = std::vector<VARIANT*>;  // in their natural order
using Member = std::function<HRESULT(WORD kind, const Arguments&, VARIANT* result)>;

// An object whose members are looked up by name.
class Object : public IDispatch {
public:
    // Ids are positions in `members_` plus one: the first member gets 1, the second 2. Zero stays
    // unused, as IDispatch reserves it for the default member. Names are matched exactly,
    // including case.
    void add(const wchar_t* name, Member member) {
        ids_[name] = static_cast<DISPID>(members_.size() + 1);
        members_.push_back(std::move(member));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The count is kept in a local because the object, and `references_` with it, is gone after
    // the delete.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        // One name at a time: further names would be those of named arguments, which these objects
        // do not offer.
        if (count != 1) return DISP_E_UNKNOWNNAME;
        const auto found = ids_.find(names[0]);
        if (found == ids_.end()) return DISP_E_UNKNOWNNAME;
        ids[0] = found->second;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        // Ids start at 1, so both 0 and anything past the last member are refused before the index
        // is formed.
        if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
        Arguments arguments;
        // IDispatch passes arguments last first: for SayString(text, flag), rgvarg[0] is the flag
        // and rgvarg[1] the text. Reading from the end restores their order. The pointers lead
        // into the caller's array and hold only during this call.
        for (UINT i = params->cArgs; i > 0; --i) arguments.push_back(&params->rgvarg[i - 1]);
        return members_[static_cast<size_t>(id - 1)](kind, arguments, result);
    }

protected:
    // Protected, so outside code cannot delete an object and has to go through Release.
    virtual ~Object() = default;

private:
    std::map<std::wstring, DISPID> ids_;
    std::vector<Member> members_;
    // A new object already counts its maker's reference, which the maker must either hand on, as
    // put_object does, or release.
    ULONG references_ = 1;
};

// Takes over the caller's reference: it goes into the result or, when the caller wants no result,
// is released here so the object does not leak.
void put_object(VARIANT* result, IDispatch* object) {
    if (!result) {
        object->Release();
        return;
    }
    VariantInit(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
}

Object* jaws() {
    auto* object = new Object;
    object->add(L"SayString", [](WORD, const Arguments& args, VARIANT* result) {
        // The types are matched exactly, with no conversion: a number in place of the boolean, or
        // a string passed by reference, is a type mismatch.
        if (args.size() != 2 || args[0]->vt != VT_BSTR || args[1]->vt != VT_BOOL)
            return DISP_E_TYPEMISMATCH;
        if (jaws_answers) heard += std::wstring(L"jaws:") + args[0]->bstrVal + L"\n";
        if (result) {
            VariantInit(result);
            result->vt = VT_BOOL;
            result->boolVal = jaws_answers ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    });
    return object;
}

// One installed voice as the voice list hands it out. It keeps its own copy of the language, so a
// later reset of the list does not change it.
Object* token(std::wstring language) {
    auto* object = new Object;
    // Knows one attribute, "Language"; other names give an empty string rather than an error. The
    // string is allocated for the caller, who frees it.
    object->add(L"GetAttribute", [language](WORD, const Arguments& args, VARIANT* result) {
        if (args.size() != 1 || args[0]->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal =
            SysAllocString(std::wstring(args[0]->bstrVal) == L"Language" ? language.c_str() : L"");
        return S_OK;
    });
    // The language read back once the voice has been chosen.
    object->add(L"language", [language](WORD, const Arguments&, VARIANT* result) {
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(language.c_str());
        return S_OK;
    });
    return object;
}

Object* voice() {
    auto* object = new Object;
    // Shared by the Voice and Speak members of this one object, and freed with them. Until a voice
    // is set, spoken text is recorded under "default".
    auto chosen = std::make_shared<std::wstring>(L"default");
    // The collection holds no voices itself: Count and Item read `languages` at the time of the
    // call, so they follow a reset even on a collection fetched earlier. Arguments to GetVoices
    // are ignored.
    object->add(L"GetVoices", [](WORD, const Arguments&, VARIANT* result) {
        auto* tokens = new Object;
        tokens->add(L"Count", [](WORD, const Arguments&, VARIANT* count) {
            VariantInit(count);
            count->vt = VT_I4;
            count->lVal = static_cast<LONG>(languages.size());
            return S_OK;
        });
        tokens->add(L"Item", [](WORD, const Arguments& args, VARIANT* item) {
            if (args.size() != 1 || args[0]->vt != VT_I4) return DISP_E_TYPEMISMATCH;
            const LONG i = args[0]->lVal;
            // Items count from zero: with two voices, 0 and 1 are found and 2 is an invalid
            // argument.
            if (i < 0 || static_cast<size_t>(i) >= languages.size()) return E_INVALIDARG;
            put_object(item, token(languages[static_cast<size_t>(i)]));
            return S_OK;
        });
        put_object(result, tokens);
        return S_OK;
    });
    object->add(L"Voice", [chosen](WORD kind, const Arguments& args, VARIANT*) {
        // Setting an object property arrives as a put by reference; reading the property or a
        // plain put is refused.
        if (!(kind & DISPATCH_PROPERTYPUTREF) || args.size() != 1 || args[0]->vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        IDispatch* picked = args[0]->pdispVal;
        DISPID id;
        // Asks the token through IDispatch for the member that token() adds for this purpose. An
        // object without it, so one that did not come from this list, is refused.
        LPOLESTR name = const_cast<LPOLESTR>(L"language");
        if (FAILED(picked->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) return E_INVALIDARG;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT language;
        VariantInit(&language);
        picked->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &language, nullptr, nullptr);
        *chosen = language.bstrVal;
        // Frees the string the token allocated, now that its text has been copied. The token
        // itself is not kept, so it needs no AddRef.
        VariantClear(&language);
        return S_OK;
    });
    object->add(L"Speak", [chosen](WORD, const Arguments& args, VARIANT* result) {
        if (args.size() != 2 || args[0]->vt != VT_BSTR || args[1]->vt != VT_I4)
            return DISP_E_TYPEMISMATCH;
        // Records the chosen language and the flags with the text: "Hello" with language 409 and
        // flags 1 becomes "sapi(409,1):Hello" and a newline.
        heard += L"sapi(" + *chosen + L"," + std::to_wstring(args[1]->lVal) + L"):" +
                 args[0]->bstrVal + L"\n";
        if (result) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = 1;
        }
        return S_OK;
    });
    return object;
}

// Makes a fresh object for each CreateInstance through the function it was given. The two
// factories are globals that live as long as the DLL, so their reference counts are fixed numbers
// and QueryInterface does not add to them.
class Factory : public IClassFactory {
public:
    explicit Factory(Object* (*make)()) : make_(make) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static: never freed
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        Object* object = make_();
        const HRESULT status = object->QueryInterface(iid, out);
        // Drops the maker's reference. If QueryInterface succeeded, the caller's reference keeps
        // the object alive; if it failed, this was the last one and the object is deleted here.
        object->Release();
        return status;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Object* (*make_)();
};

Factory jaws_factory(jaws);
Factory voice_factory(voice);

// Wine's COM reads the classes of the machine only, not the user's: the objects are registered
// there, in the test prefix, and SAPI's own registration is put back afterwards.
constexpr const wchar_t* SAVED = L"zerbavo test: the system's own";

// Creates the key when it is missing. A null name sets the key's default value, which is where COM
// looks for a CLSID and for the DLL's path. A key that cannot be opened is left as it is, without
// a report.
void set_value(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY opened;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

// Gives an empty string for a value that is missing, is not a string or does not fit in 255
// characters; the callers take empty to mean that there is none.
std::wstring value(const std::wstring& key, const wchar_t* name) {
    wchar_t text[256];
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return {};
    return text;
}

void delete_value(const std::wstring& key, const wchar_t* name) {
    HKEY opened;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_WRITE, &opened) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(opened, name);
    RegCloseKey(opened);
}

void register_class(const wchar_t* prog_id, const wchar_t* clsid, const std::wstring& dll) {
    const std::wstring id_key = std::wstring(prog_id) + L"\\CLSID";
    const std::wstring own = value(id_key, nullptr);
    // Saves the system's own CLSID before it is replaced, but not over one saved earlier: a second
    // registration would otherwise store our id as the system's, and the real one would be lost.
    if (!own.empty() && value(id_key, SAVED).empty()) set_value(id_key, SAVED, own);
    set_value(id_key, nullptr, clsid);
    const std::wstring server = std::wstring(L"CLSID\\") + clsid + L"\\InprocServer32";
    set_value(server, nullptr, dll);
    set_value(server, L"ThreadingModel", L"Both");
}

// Undoes register_class and can be called when nothing is registered. With a saved CLSID, that one
// is put back and the copy removed. Without one, the name is deleted, but only if it points to our
// class, so a foreign registration stays. Our CLSID key goes in each case.
void unregister_class(const wchar_t* prog_id, const wchar_t* clsid) {
    const std::wstring id_key = std::wstring(prog_id) + L"\\CLSID";
    const std::wstring own = value(id_key, SAVED);
    if (own.empty()) {
        if (value(id_key, nullptr) == clsid) RegDeleteTreeW(HKEY_CLASSES_ROOT, prog_id);
    } else {
        set_value(id_key, nullptr, own);
        delete_value(id_key, SAVED);
    }
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + clsid).c_str());
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

// COM calls this after loading the DLL from the registered path. The id picks the factory, and the
// factory then makes the object in CreateInstance.
__declspec(dllexport) HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (IsEqualCLSID(clsid, JAWS_CLSID)) return jaws_factory.QueryInterface(iid, out);
    if (IsEqualCLSID(clsid, VOICE_CLSID)) return voice_factory.QueryInterface(iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Stays loaded: the record lives in this copy.
__declspec(dllexport) HRESULT __stdcall DllCanUnloadNow() { return S_FALSE; }

// Whether each object is registered (SAPI's over the system's own, which comes back with false).
__declspec(dllexport) void fake_speech_register(bool with_jaws, bool with_sapi) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(self, path, MAX_PATH);
    // Both are taken back first, so each call starts from the system's own state whatever the last
    // one left. An object whose flag is false therefore ends up unregistered, and one whose flag
    // is true is registered afresh.
    unregister_class(L"FreedomSci.JawsApi", JAWS_CLSID_TEXT);
    unregister_class(L"SAPI.SpVoice", VOICE_CLSID_TEXT);
    if (with_jaws) register_class(L"FreedomSci.JawsApi", JAWS_CLSID_TEXT, path);
    if (with_sapi) register_class(L"SAPI.SpVoice", VOICE_CLSID_TEXT, path);
}

// A top-level window of JAWS's class, as JAWS shows while it runs; false takes it away.
__declspec(dllexport) void fake_jaws_window(bool shown) {
    // Windows lets only the thread that made a window destroy it, so calls that show and hide it
    // belong on the same thread. Showing it twice replaces the window and does not leave two.
    if (jaws_window) DestroyWindow(jaws_window);
    jaws_window = nullptr;
    if (!shown) return;
    // The class is registered once in the process, as a second registration under the same name
    // would fail. If the first fails, no window is made.
    static const bool registered = [] {
        WNDCLASSW kind{};
        kind.lpfnWndProc = DefWindowProcW;
        kind.hInstance = self;
        kind.lpszClassName = L"JFWUI2";
        return RegisterClassW(&kind) != 0;
    }();
    if (registered)
        jaws_window = CreateWindowExW(0, L"JFWUI2", L"JAWS", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      self, nullptr);
}

// The system's "a screen reader runs" flag.
__declspec(dllexport) void fake_screen_reader_flag(bool on) {
    // The last argument, 0, changes the flag without storing it in the user's profile or
    // announcing it to other windows.
    SystemParametersInfoW(SPI_SETSCREENREADER, on ? TRUE : FALSE, nullptr, 0);
}

// `voice_languages`: the installed voices' language attributes, separated by '|'.
__declspec(dllexport) void fake_speech_reset(bool jaws_says_it_spoke,
                                             const wchar_t* voice_languages) {
    jaws_answers = jaws_says_it_spoke;
    heard.clear();
    languages.clear();
    std::wstring rest = voice_languages;
    // "409|407" gives two voices and an empty string none. A bar at the end adds no voice ("409|"
    // is one), but a bar at the start adds one with an empty language.
    while (!rest.empty()) {
        const size_t bar = rest.find(L'|');
        languages.push_back(rest.substr(0, bar));
        rest = bar == std::wstring::npos ? L"" : rest.substr(bar + 1);
    }
}

// The pointer leads into the record itself and holds only until the next text is spoken or the
// record is reset; copy the text to keep it.
__declspec(dllexport) const wchar_t* fake_speech_heard() { return heard.c_str(); }

// A top-level window standing for the program's main window, made once.
__declspec(dllexport) void* fake_main_window() {
    // Created without WS_VISIBLE, so it exists for lookups by handle but does not appear on the
    // screen. Later calls return the same handle.
    static const HWND window = CreateWindowExW(0, L"STATIC", L"zerbavo", WS_OVERLAPPEDWINDOW, 0, 0,
                                               100, 100, nullptr, nullptr, self, nullptr);
    return window;
}
}
