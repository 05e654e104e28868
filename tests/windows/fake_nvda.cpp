// Stands in for NVDA's controller client: the two functions the program calls, plus two for the
// test to set the status and to read back every text handed over.

#include <string>
#include <vector>

namespace {
int status = 0;
std::vector<std::wstring> spoken;
}  // namespace

extern "C" {

__declspec(dllexport) int __stdcall nvdaController_testIfRunning() { return status; }

__declspec(dllexport) int __stdcall nvdaController_speakText(const wchar_t* text) {
    spoken.emplace_back(text ? text : L"");
    return status;
}

__declspec(dllexport) void fake_nvda_reset(int new_status) {
    status = new_status;
    spoken.clear();
}

// The texts spoken since the last reset, one after another, each ended by a newline.
__declspec(dllexport) const wchar_t* fake_nvda_spoken() {
    static std::wstring all;
    all.clear();
    for (const std::wstring& text : spoken) all += text + L'\n';
    return all.c_str();
}
}
