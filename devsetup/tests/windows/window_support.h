// Helpers for the installer's window tests: a toolkit loop to pump, top-level
// windows destroyed at the end of a test, and the controls by identifier.
#pragma once
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <string>

namespace kx::devsetup::test {

// Lets the toolkit show, lay out and paint what is pending.
inline void pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// Pumps until `done` holds or about five seconds have passed: the X server
// moves the focus on its own time, later still on a loaded machine.
template <typename Done>
bool pumpUntil(Done done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    pump();
    wxMilliSleep(10);
  }
  return done();
}

// A top-level window made with new (the toolkit's way), destroyed when the
// test ends.
template <typename Window>
class Shown {
 public:
  explicit Shown(Window* window) : window_(window) {
    window_->Show();
    pump();
  }
  ~Shown() {
    window_->Destroy();
    pump();
  }
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  Window* operator->() const { return window_; }
  Window& operator*() const { return *window_; }

 private:
  Window* window_;
};

template <typename Control>
Control* child(wxWindow* parent, int id) {
  auto* control = dynamic_cast<Control*>(parent->FindWindow(id));
  EXPECT_NE(control, nullptr) << "no control " << id;
  return control;
}

// A control's place and size as the table gives them.
struct Geometry {
  int id;
  const char* name;
  int x, y, width, height;
};

inline void expectGeometry(wxWindow* parent, const Geometry& g) {
  wxWindow* control = parent->FindWindow(g.id);
  if (g.id == wxID_ANY) control = parent->FindWindow(wxString(g.name));
  ASSERT_NE(control, nullptr) << g.name;
  EXPECT_EQ(control->GetName(), g.name) << g.id;
  EXPECT_EQ(control->GetPosition(), wxPoint(g.x, g.y)) << g.name;
  EXPECT_EQ(control->GetSize(), wxSize(g.width, g.height)) << g.name;
}

}  // namespace kx::devsetup::test
