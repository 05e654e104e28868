/*
 * Builds one Arabic text from two independent checks, the layout first and then Caps Lock, so a
 * learner of English can get both sentences at once. A language other than 1 is handled as Arabic.
 */
#include "core/keyboard_notice.h"

namespace zerbavo::keyboard_notice {

std::string notice(int language, const std::optional<KeyboardState>& state) {
    if (!state) return {};
    const bool english = language == 1;
    std::string text;
    const Script wanted = english ? Script::latin : Script::arabic;
    if (state->script != wanted) {
        // An arabic or latin layout is named outright; for any other script only the language it
        // fails to type can be told.
        const char* now = state->script == Script::arabic  ? "لوحة المفاتيح الآن بالعربية."
                          : state->script == Script::latin ? "لوحة المفاتيح الآن بالإنجليزية."
                          : english ? "لوحة المفاتيح الآن ليست بالإنجليزية."
                                    : "لوحة المفاتيح الآن ليست بالعربية.";
        text = std::string(now) + " اضغط Alt مع Shift للتبديل إلى " +
               (english ? "الإنجليزية." : "العربية.");
    }
    // Arabic letters are the same with Caps Lock on; English ones are not.
    if (english && state->caps_lock) {
        // Caps Lock may be the only trouble, and then the text must not start with a blank.
        if (!text.empty()) text += " ";
        text += "مفتاح Caps Lock مفعّل، فستُكتب الحروف كبيرة. اضغطه مرة لإيقافه.";
    }
    return text;
}

}  // namespace zerbavo::keyboard_notice
