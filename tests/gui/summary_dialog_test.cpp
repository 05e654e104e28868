/*
 * Drives SummaryDialog with real widgets under a visible frame, checking its buttons, layout,
 * clipboard copy, caret position and return codes. Some tests only construct the dialog and
 * inspect its public controls. The others go through run, which queues an action, enters the modal
 * loop and returns the code that ended it. Results observed inside the loop are captured in locals
 * and asserted after run returns.
 */
#include <gtest/gtest.h>

#include <functional>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "gui/components.h"
#include "gui/text.h"
#include "gui_world.h"

namespace zerbavo::gui {
namespace {

// Comparisons against this are exact, so the line breaks and the blank third line must survive
// both the text control and the clipboard.
const wxString SUMMARY = wxString::FromUTF8("عدد الحروف: 12\nالإجابات الصحيحة: 10\n\nأحسنت");

class SummaryDialogTest : public testing::Test {
protected:
    SummaryDialogTest() : frame(nullptr, wxID_ANY, "zerbavo") {
        frame.SetLayoutDirection(wxLayout_RightToLeft);
        frame.SetSize(wxGetDisplaySize());
        frame.Show();
    }
    // Shows the dialog modally and acts on it once it is up.
    int run(SummaryDialog& dialog, std::function<void()> act) {
        // Queued before ShowModal because that call blocks; the modal loop then runs the action.
        // The action has to lead to the dialog ending, or run never returns. Capturing locals by
        // reference in it is fine, since they outlive the blocked call.
        dialog.CallAfter([act] {
            test::pump(100);
            act();
        });
        return dialog.ShowModal();
    }
    static std::vector<wxString> button_labels(SummaryDialog& dialog) {
        std::vector<wxString> labels;
        // A button that is not offered must be a null pointer: a merely hidden one would still add
        // its label here.
        for (wxButton* button : {dialog.action_button, dialog.copy_button, dialog.close_button})
            if (button) labels.push_back(button->GetLabel());
        return labels;
    }

    wxFrame frame;
};

TEST_F(SummaryDialogTest, OffersTheActionOnlyWithBothLabelAndHandler) {
    const auto handler = [](SummaryDialog&) {};
    const wxString copy = wxString::FromUTF8("نسخ"), close = wxString::FromUTF8("إغلاق");
    const wxString replay = wxString::FromUTF8("إعادة التحدي");
    struct Case {
        const char* name;
        wxString label;
        SummaryDialog::ActionHandler handler;
        std::vector<wxString> buttons;
    } cases[] = {
        {"no label", {}, handler, {copy, close}},
        {"empty label", "", handler, {copy, close}},
        {"no handler", replay, {}, {copy, close}},
        {"both", replay, handler, {replay, copy, close}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryDialog dialog(&frame, SUMMARY, c.label, c.handler);
        EXPECT_EQ(button_labels(dialog), c.buttons);
        // wxWidgets maps Escape to the button with this id, so the keyboard route depends on it.
        EXPECT_EQ(dialog.close_button->GetId(), wxID_CANCEL);
    }
}

TEST_F(SummaryDialogTest, FillsTheDisplayWithTheCardAndText) {
    SummaryDialog dialog(&frame, SUMMARY);
    EXPECT_EQ(to_utf8(dialog.GetTitle()), "ملخص الجولة");
    EXPECT_EQ(dialog.title_label->GetLabel(), dialog.GetTitle());
    EXPECT_EQ(dialog.summary_text->GetValue(), SUMMARY);
    EXPECT_FALSE(dialog.summary_text->IsEditable());
    EXPECT_EQ(dialog.GetSize(), wxGetDisplaySize());
    const wxSize card = SummaryDialog::card_size(wxGetDisplaySize());
    const wxSize text = dialog.summary_text->GetSize();
    // Leaves 70 pixels for margins: a card 800 wide needs text at least 730 wide.
    EXPECT_GE(text.x, card.x - 70);
    // Wine's stand-in for Segoe UI is taller than the card's fixed rows allow for.
    if (!test::under_wine()) {
        EXPECT_GE(text.y, card.y - 210);
    }
    EXPECT_GE(dialog.summary_text->GetParent()->GetSize().x, card.x);

    // The heading must follow later title changes, not just the title set at construction.
    dialog.SetTitle("x");
    EXPECT_EQ(dialog.title_label->GetLabel(), "x");
}

TEST_F(SummaryDialogTest, CopyPutsExactlyTheTextOnTheClipboardAndKeepsTheFocusThere) {
    SummaryDialog dialog(&frame, SUMMARY);
    wxString copied;
    wxWindow* focus = nullptr;
    run(dialog, [&] {
        // Moves the focus off the text first, so the final focus check proves that copying put it
        // there.
        dialog.close_button->SetFocus();
        wxCommandEvent click(wxEVT_BUTTON, dialog.copy_button->GetId());
        click.SetEventObject(dialog.copy_button);
        dialog.copy_button->ProcessWindowEvent(click);
        test::pump(50);
        focus = wxWindow::FindFocus();
        // If the clipboard cannot be opened, copied stays empty and the comparison after run
        // fails.
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) copied = data.GetText();
            wxTheClipboard->Close();
        }
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(copied, SUMMARY);
    EXPECT_EQ(focus, dialog.summary_text);
}

TEST_F(SummaryDialogTest, OpensWithTheCaretAtTheStartOfTheText) {
    // A screen reader reads from the caret: a long summary must be read from its first line.
    wxString long_summary;
    // Each copy adds four lines, so the text has 240 lines of content.
    for (int line = 0; line < 60; ++line) long_summary << SUMMARY << "\n";
    SummaryDialog dialog(&frame, long_summary);
    wxWindow* focus = nullptr;
    // No caret can be at -1, so the check for 0 also fails if the action never ran.
    long caret = -1;
    run(dialog, [&] {
        focus = wxWindow::FindFocus();
        caret = dialog.summary_text->GetInsertionPoint();
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(focus, dialog.summary_text);
    EXPECT_EQ(caret, 0);
}

TEST_F(SummaryDialogTest, EveryWayOfClosingReturnsCancel) {
    const std::pair<const char*, std::function<void(SummaryDialog&)>> ways[] = {
        {"close button",
         [](SummaryDialog& d) {
             wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
             click.SetEventObject(d.close_button);
             d.close_button->ProcessWindowEvent(click);
         }},
        {"escape", [](SummaryDialog& d) { test::press(&d, WXK_ESCAPE); }},
        {"close box", [](SummaryDialog& d) { d.Close(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        // This handler only sets the flag and leaves the dialog open, so a closing route that also
        // triggered the action would show up in replay_requested.
        SummaryDialog dialog(&frame, SUMMARY, wxString::FromUTF8("إعادة التحدي"),
                             [](SummaryDialog& d) { d.replay_requested = true; });
        bool ended_by_guard = false;
        // Declared after the dialog so it is destroyed first and cannot fire on a dead one.
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ended_by_guard = true;
            dialog.EndModal(wxID_ABORT);
        });
        // Started before run blocks. If a route fails to close the dialog, the guard ends it after
        // three seconds with wxID_ABORT, turning a hang into failed expectations.
        guard.StartOnce(3000);
        EXPECT_EQ(run(dialog, [&] { close(dialog); }), wxID_CANCEL);
        EXPECT_FALSE(ended_by_guard);
        EXPECT_FALSE(dialog.replay_requested);
    }
}

TEST_F(SummaryDialogTest, TheActionCallsTheHandlerWithTheDialog) {
    // Here the handler ends the modal loop itself, so the wxID_OK that run returns shows that the
    // handler received this very dialog.
    SummaryDialog dialog(&frame, SUMMARY, wxString::FromUTF8("إعادة التحدي"), [](SummaryDialog& d) {
        d.replay_requested = true;
        d.EndModal(wxID_OK);
    });
    const int result = run(dialog, [&] {
        wxCommandEvent click(wxEVT_BUTTON, dialog.action_button->GetId());
        click.SetEventObject(dialog.action_button);
        dialog.action_button->ProcessWindowEvent(click);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(dialog.replay_requested);
}

}  // namespace
}  // namespace zerbavo::gui
