// The theme-change notices: subscribers in order, changes of the
// application's theme, palette and style heard from Qt's events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/Beep.h"
#include "platform/ThemeNotifier.h"

namespace platform {
namespace {

// Collects the application-wide notices for as long as it lives. The handler holds this, so a
// Recorder must stay where it was made, and the destructor unsubscribes before Heard is destroyed.
struct Recorder {
  std::vector<TThemeChangeKind> Heard;
  int Subscription;
  Recorder() {
    Subscription = ThemeChangeNotifier().Subscribe([this](TThemeChangeKind Kind) { Heard.push_back(Kind); });
  }
  ~Recorder() { ThemeChangeNotifier().Unsubscribe(Subscription); }
};

TEST(ThemeNotifier, SubscribersHearInOrderUntilTheyUnsubscribe) {
  std::vector<int> order;
  TThemeChangeNotifier notifier;
  const int first = notifier.Subscribe([&](TThemeChangeKind) { order.push_back(1); });
  // Declared before the call because the handler needs its own number, which is known only once
  // Subscribe has returned.
  int second = 0;
  second = notifier.Subscribe([&](TThemeChangeKind) {
    order.push_back(2);
    // Leaving in the middle of a round must not make the next handler miss its turn: the first
    // round gives 1, 2, 3 and the second, with both others gone, only 3.
    notifier.Unsubscribe(second); // once only
  });
  notifier.Subscribe([&](TThemeChangeKind) { order.push_back(3); });
  notifier.Notify(tcPalette);
  notifier.Unsubscribe(first);
  notifier.Notify(tcPalette);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 3}));
}

TEST(ThemeNotifier, AHandlerRemovedDuringARoundIsNotCalled) {
  TThemeChangeNotifier notifier;
  int later = 0, calls = 0;
  // Runs first, being subscribed first, and reads later when called, so it removes the other
  // handler before its turn in the same round.
  notifier.Subscribe([&](TThemeChangeKind) { notifier.Unsubscribe(later); });
  later = notifier.Subscribe([&](TThemeChangeKind) { ++calls; });
  notifier.Notify(tcTheme);
  EXPECT_EQ(calls, 0);
}

TEST(ThemeNotifier, HearsTheApplicationsEvents) {
  AttachThemeNotifier();
  AttachThemeNotifier(); // a second attach adds no second filter
  Recorder recorder;
  QEvent theme(QEvent::ThemeChange);
  // Events sent to the application object give their notice at once, so no event loop has to run.
  QCoreApplication::sendEvent(QCoreApplication::instance(), &theme);
  QEvent palette(QEvent::ApplicationPaletteChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &palette);
  QEvent style(QEvent::StyleChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &style);
  QEvent other(QEvent::FontChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &other);
  // The font change adds nothing. A second filter would show here as doubled entries.
  EXPECT_EQ(recorder.Heard, (std::vector<TThemeChangeKind>{tcTheme, tcPalette, tcStyle}));
  DetachThemeNotifier();
}

TEST(ThemeNotifier, WindowsTellingTheSameChangeGiveOneNotice) {
  AttachThemeNotifier();
  Recorder recorder;
  // These events go to windows, not to the application, so their notice is put off and the two
  // become one.
  QWidget a, b;
  QEvent theme(QEvent::ThemeChange);
  QCoreApplication::sendEvent(&a, &theme);
  QCoreApplication::sendEvent(&b, &theme);
  EXPECT_TRUE(recorder.Heard.empty()); // told once the event loop runs
  QCoreApplication::processEvents();
  // Widgets restyle themselves on a theme change, which may add a style notice.
  EXPECT_EQ(std::count(recorder.Heard.begin(), recorder.Heard.end(), tcTheme), 1);
  DetachThemeNotifier();
  // The count is compared, not the content, since style notices may have been added before the
  // detach.
  const std::size_t heard = recorder.Heard.size();
  QCoreApplication::sendEvent(QCoreApplication::instance(), &theme);
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.Heard.size(), heard);
}

TEST(ThemeNotifier, ARealPaletteChangeIsHeard) {
  AttachThemeNotifier();
  Recorder recorder;
  const QPalette previous = QApplication::palette();
  QPalette changed = previous;
  changed.setColor(QPalette::Button, QColor(9, 8, 7));
  QApplication::setPalette(changed);
  // Puts the old palette back for the tests that follow.
  QApplication::setPalette(previous);
  QCoreApplication::processEvents();
  ASSERT_FALSE(recorder.Heard.empty());
  // Only the first notice is checked, as restoring the palette may add more.
  EXPECT_EQ(recorder.Heard.front(), tcPalette);
  DetachThemeNotifier();
}

TEST(Beep, GoesToTheHandlerWhenOneIsSet) {
  int beeps = 0;
  SetBeepHandler([&] { ++beeps; });
  Beep();
  Beep();
  // The handler refers to the local beeps, so it must be removed before the test ends. The third
  // beep no longer reaches it and the count stays at 2.
  SetBeepHandler(nullptr);
  Beep(); // the default: QApplication::beep, silent offscreen
  EXPECT_EQ(beeps, 2);
}

} // namespace
} // namespace platform
