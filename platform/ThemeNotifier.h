// The application's notice that the look of the desktop changed: the theme,
// the application palette (the system colours) or the widget style. Qt tells
// the application through its events; every control and the library's theme
// state subscribe here instead of listening on a window of their own.
#pragma once

#include <functional>
#include <vector>

namespace platform {

enum TThemeChangeKind {
  tcTheme,   // the desktop theme (QEvent::ThemeChange)
  tcPalette, // the application palette, so the system colours (QEvent::ApplicationPaletteChange)
  tcStyle,   // the application's widget style (QEvent::StyleChange)
};

using TThemeChangeHandler = std::function<void(TThemeChangeKind Kind)>;

class TThemeChangeNotifier {
public:
  // Handler hears every change until Unsubscribe with the number returned.
  int Subscribe(TThemeChangeHandler Handler);
  void Unsubscribe(int Subscription);
  // Tells every subscriber, in the order they subscribed; a handler may
  // subscribe or unsubscribe while it runs. The library's theme state hears
  // tcTheme first, before the subscribers.
  void Notify(TThemeChangeKind Kind);

private:
  struct TSubscription {
    int Id;
    TThemeChangeHandler Handler;
  };
  std::vector<TSubscription> FSubscriptions;
  int FNextId = 1;
};

TThemeChangeNotifier& ThemeChangeNotifier();

// Watches the application's events (call once after creating the
// QApplication; later calls do nothing) and hands the library's theme state
// this platform's library loader, then reopens it.
void AttachThemeNotifier();
// Stops watching (before the application object goes away).
void DetachThemeNotifier();

} // namespace platform
