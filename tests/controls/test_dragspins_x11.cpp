// The drag spin button under a real X server: a drag with real pointer
// motion hides the pointer and keeps putting it back at the press point,
// and the popup holds the pointer while open and lets it go when closed.
// The test starts its own Xvfb and skips where it cannot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/XvfbServer.h"
#include "controls/DragSpins.h"

using namespace controls;

// The desktop services Qt reaches over D-Bus on X11 keep a buffer the leak
// checker would blame on this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// How long a step of the X round trip may take on a loaded machine; the
// waits end as soon as the condition holds.
constexpr int EventTimeoutMs = 5000;

// The application on the program's private X server; the application goes
// first at exit so that it never outlives its display.
class XSession {
public:
  static XSession& Get() {
    static XSession Session;
    return Session;
  }
  bool Ready() const { return FApp != nullptr; }
  const std::string& Why() const { return FWhy; }
  const std::string& Display() const { return FDisplay; }

  ~XSession() { FApp.reset(); }

private:
  XSession() {
    if (!tesratest::HaveProgram("xdotool")) {
      FWhy = "xdotool is not installed";
      return;
    }
    const tesratest::XvfbServer& Server = tesratest::XvfbServer::Get();
    if (!Server.Ready()) {
      FWhy = Server.Why();
      return;
    }
    FDisplay = Server.Display();
    setenv("DISPLAY", FDisplay.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int Argc = 1;
    static char Name[] = "controls_dragspins_x11_tests";
    static char* Argv[] = {Name, nullptr};
    FApp = std::make_unique<QApplication>(Argc, Argv);
  }

  std::string FDisplay;
  std::string FWhy;
  std::unique_ptr<QApplication> FApp;
};

#define REQUIRE_X()                                                                                                    \
  do {                                                                                                                 \
    if (!XSession::Get().Ready()) GTEST_SKIP() << "skipped: " << XSession::Get().Why();                                \
  } while (0)

void XDoTool(const QStringList& Arguments) {
  ASSERT_EQ(QProcess::execute("xdotool", Arguments), 0) << Arguments.join(' ').toStdString();
}

QPoint PointerAt() {
  QProcess P;
  P.start("xdotool", {"getmouselocation", "--shell"});
  P.waitForFinished();
  int X = -1, Y = -1;
  for (const QByteArray& Line : P.readAllStandardOutput().split('\n')) {
    if (Line.startsWith("X=")) X = Line.mid(2).toInt();
    if (Line.startsWith("Y=")) Y = Line.mid(2).toInt();
  }
  return {X, Y};
}

// Whether another client could take the pointer now: false while someone
// holds a grab on it.
bool PointerFree() {
  xcb_connection_t* C = xcb_connect(XSession::Get().Display().c_str(), nullptr);
  xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
  xcb_grab_pointer_reply_t* Reply =
      xcb_grab_pointer_reply(C,
                             xcb_grab_pointer(C, 0, Screen->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                              XCB_NONE, XCB_CURRENT_TIME),
                             nullptr);
  const bool Free = Reply && Reply->status == XCB_GRAB_STATUS_SUCCESS;
  free(Reply);
  if (Free) xcb_ungrab_pointer(C, XCB_CURRENT_TIME);
  xcb_flush(C);
  xcb_disconnect(C);
  return Free;
}

QString Num(int V) { return QString::number(V); }

struct XFixture {
  explicit XFixture(TDragBtnKind Kind) {
    Window = std::make_unique<QWidget>();
    Window->setGeometry(100, 100, 240, 120);
    Button = new TDragSpinButton(Window.get());
    Button->setGeometry(150, 20, 16, 20);
    Button->SetKind(Kind);
    Button->OnShiftStart = [this](QObject*) { ++ShiftStarts; };
    Button->OnShift = [this](QObject*, std::int32_t D) { Shifts.push_back(D); };
    Window->show();
  }
  std::unique_ptr<QWidget> Window;
  TDragSpinButton* Button;
  int ShiftStarts = 0;
  std::vector<int> Shifts;
};

TEST(DragSpinButtonX11, CentreDragHidesAndPinsThePointer) {
  REQUIRE_X();
  XFixture F(bkCenter);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(F.Window.get()));
  const QPoint Home = F.Button->mapToGlobal(QPoint(8, 10));
  XDoTool({"mousemove", Num(Home.x()), Num(Home.y())});
  ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == Home; }, EventTimeoutMs));
  XDoTool({"mousedown", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return F.ShiftStarts == 1; }, EventTimeoutMs));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);

  // 15 up (1.5 steps round to 2), 10 more up (2.5 stays 2), 40 down (-1.5 to -2).
  struct {
    int Dy;
    std::size_t Reports;
  } Moves[] = {{-15, 1}, {-10, 1}, {40, 2}};
  for (const auto& M : Moves) {
    XDoTool({"mousemove_relative", "--", "0", Num(M.Dy)});
    // The move is handled once the pointer has been put back home.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PointerAt() == Home && F.Button->Drag.DragAccum != 0; }, EventTimeoutMs));
    QTest::qWait(50);
    EXPECT_EQ(PointerAt(), Home);
    EXPECT_EQ(F.Shifts.size(), M.Reports);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
  }
  EXPECT_EQ(F.Button->Drag.DragAccum, -15);
  EXPECT_EQ(F.Shifts, (std::vector<int>{2, -2}));
  XDoTool({"mouseup", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return F.Button->PressedArea == daNone; }, EventTimeoutMs));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(PointerAt(), Home);
}

TEST(DragSpinButtonX11, PopupGrabsThePointerAndReleasesIt) {
  REQUIRE_X();
  XFixture F(bkPopup);
  std::vector<std::pair<int, bool>> Ends;
  F.Button->OnPosChanging = [](QObject*, std::int32_t& Position, std::int32_t& Max) {
    Position = 30;
    Max = 100;
  };
  F.Button->OnPosChangeEnd = [&](QObject*, std::int32_t P, bool Cancelled) { Ends.push_back({P, Cancelled}); };
  ASSERT_TRUE(QTest::qWaitForWindowExposed(F.Window.get()));
  ASSERT_TRUE(PointerFree());

  const QPoint OnButton = F.Button->mapToGlobal(QPoint(8, 10));
  XDoTool({"mousemove", Num(OnButton.x()), Num(OnButton.y())});
  XDoTool({"click", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return F.Button->PopupShown; }, EventTimeoutMs));
  TPositionPopup* Popup = F.Button->Popup();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Popup));
  ASSERT_TRUE(QTest::qWaitFor([] { return !PointerFree(); }, EventTimeoutMs)) << "the popup holds the pointer";
  QTest::qWait(100);
  EXPECT_TRUE(F.Button->PopupShown) << "a click on the button leaves it open";

  const QPoint OnScale = Popup->mapToGlobal(QPoint(57, 10));
  XDoTool({"mousemove", Num(OnScale.x()), Num(OnScale.y())});
  XDoTool({"click", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Popup->Position() == 50; }, EventTimeoutMs));
  EXPECT_TRUE(F.Button->PopupShown);

  // A press over the main window reaches the popup, which closes.
  const QPoint Outside = F.Window->mapToGlobal(QPoint(10, 100));
  XDoTool({"mousemove", Num(Outside.x()), Num(Outside.y())});
  XDoTool({"click", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !F.Button->PopupShown; }, EventTimeoutMs));
  EXPECT_EQ(Ends, (std::vector<std::pair<int, bool>>{{30, true}}));
  EXPECT_TRUE(QTest::qWaitFor([] { return PointerFree(); }, EventTimeoutMs)) << "the grab is given back";
  EXPECT_FALSE(Popup->isVisible());

  // The keys reach the open popup wherever the keyboard focus is.
  XDoTool({"mousemove", Num(OnButton.x()), Num(OnButton.y())});
  XDoTool({"click", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return F.Button->PopupShown; }, EventTimeoutMs));
  ASSERT_TRUE(QTest::qWaitFor([] { return !PointerFree(); }, EventTimeoutMs));
  XDoTool({"key", "Right"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Popup->Position() == 31; }, EventTimeoutMs));
  XDoTool({"key", "Escape"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !F.Button->PopupShown; }, EventTimeoutMs));
  EXPECT_EQ(Ends, (std::vector<std::pair<int, bool>>{{30, true}, {30, true}}));
  EXPECT_TRUE(QTest::qWaitFor([] { return PointerFree(); }, EventTimeoutMs));
}

} // namespace

namespace {

// Another client's window, which takes the keyboard focus from this
// application: what a click into another program does.
class ForeignWindow {
public:
  ForeignWindow() {
    FConnection = xcb_connect(XSession::Get().Display().c_str(), nullptr);
    xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    FWindow = xcb_generate_id(FConnection);
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, Screen->root, 500, 400, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, 0, nullptr);
    xcb_map_window(FConnection, FWindow);
    xcb_flush(FConnection);
  }
  ~ForeignWindow() { xcb_disconnect(FConnection); }
  void TakeFocus() {
    xcb_set_input_focus(FConnection, XCB_INPUT_FOCUS_POINTER_ROOT, FWindow, XCB_CURRENT_TIME);
    xcb_flush(FConnection);
  }

private:
  xcb_connection_t* FConnection;
  xcb_window_t FWindow;
};

TEST(DragSpinButtonX11, PopupClosesWhenTheApplicationIsDeactivated) {
  REQUIRE_X();
  XFixture F(bkPopup);
  std::vector<std::pair<int, bool>> Ends;
  F.Button->OnPosChanging = [](QObject*, std::int32_t& Position, std::int32_t& Max) {
    Position = 5;
    Max = 10;
  };
  F.Button->OnPosChangeEnd = [&](QObject*, std::int32_t P, bool Cancelled) { Ends.push_back({P, Cancelled}); };
  ForeignWindow Other;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(F.Window.get()));
  F.Window->activateWindow();
  ASSERT_TRUE(
      QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, EventTimeoutMs));
  const QPoint OnButton = F.Button->mapToGlobal(QPoint(8, 10));
  XDoTool({"mousemove", Num(OnButton.x()), Num(OnButton.y())});
  XDoTool({"click", "1"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return F.Button->PopupShown; }, EventTimeoutMs));
  ASSERT_TRUE(QTest::qWaitFor([] { return !PointerFree(); }, EventTimeoutMs));
  Other.TakeFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !F.Button->PopupShown; }, EventTimeoutMs));
  EXPECT_EQ(Ends, (std::vector<std::pair<int, bool>>{{5, true}}));
  EXPECT_TRUE(QTest::qWaitFor([] { return PointerFree(); }, EventTimeoutMs));
}

TEST(DragSpinEditX11, MiddleButtonPasteOnlyWhileTheEditorIsEnabled) {
  REQUIRE_X();
  for (bool EditorEnabled : {false, true}) {
    QWidget Window;
    Window.setGeometry(100, 100, 240, 80);
    auto* Edit = new TDragSpinEdit(&Window);
    Edit->setGeometry(10, 10, 120, 21);
    Edit->SetValue(42);
    Edit->SetEditorEnabled(EditorEnabled);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());
    QGuiApplication::clipboard()->setText("7", QClipboard::Selection);
    Edit->setCursorPosition(2);
    const QPoint Target = Edit->mapToGlobal(QPoint(40, 10));
    XDoTool({"mousemove", Num(Target.x()), Num(Target.y())});
    XDoTool({"click", "2"});
    if (EditorEnabled) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return Edit->text() != "42"; }, EventTimeoutMs));
      EXPECT_TRUE(Edit->text().contains('7')) << Edit->text().toStdString();
    } else {
      // Nothing to wait for: give the click time to arrive, then look.
      QTest::qWait(300);
      EXPECT_EQ(Edit->text(), "42");
    }
  }
}

} // namespace
