#pragma once
// The tutorials menu.

#include "gui/components.h"

namespace zerbavo::gui {

class MainWindow;

class TutorialsPage : public MenuPage {
public:
    static constexpr MenuOption options[] = {
        {"المرشد التفاعلي لتعلم الكتابة السريعة", "interractive"},
        {"استكشف لوحة المفاتيح", "explorer"},
        {"رجوع", "back"},
    };

    explicit TutorialsPage(MainWindow* parent);
    void selected() override;

    // Open the lesson page at the first lesson, and the keyboard explorer; those pages plug in
    // here.
    void open_lessons();
    void open_explorer();
};

}  // namespace zerbavo::gui
