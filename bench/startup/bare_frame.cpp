// The floor for start-up: a bare wxWidgets frame with nothing in it, shown full screen.

#include <wx/app.h>
#include <wx/frame.h>

class BareApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare");  // the toolkit owns it
        frame->SetSize(wxGetDisplaySize());
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
