#include "platform/ThemeNotifier.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/Library.h"
#include "tesra/Tesra_Theme.h"

namespace platform {

namespace {

// The library's theme binding loads through this platform's loader.
const tesra::TThemeLibraryLoader PlatformLoader = {
    [](const char* Name) -> void* { return LoadLibrary(Name); },
    [](void* Library, const char* Name) -> void* { return GetProcAddress(Library, Name); },
    [](void* Library) { FreeLibrary(Library); },
};

// Hears the application's events. A change the application itself receives
// is told at once; Qt hands a theme or style change to every window and
// widget as well, so those are gathered into one notice told once the event
// loop runs again.
class TThemeEventFilter : public QObject {
public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    TThemeChangeKind kind;
    switch (Event->type()) {
    case QEvent::ThemeChange: kind = tcTheme; break;
    case QEvent::ApplicationPaletteChange: kind = tcPalette; break;
    case QEvent::StyleChange: kind = tcStyle; break;
    default: return false;
    }
    if (Watched == QCoreApplication::instance()) {
      ThemeChangeNotifier().Notify(kind);
    } else if (Watched->isWindowType() || (Watched->isWidgetType() && static_cast<QWidget*>(Watched)->isWindow())) {
      Defer(kind);
    }
    return false;
  }

private:
  void Defer(TThemeChangeKind Kind) {
    const unsigned bit = 1u << Kind;
    if ((FPending & bit) != 0) return;
    FPending |= bit;
    QTimer::singleShot(0, this, [this, Kind, bit] {
      FPending &= ~bit;
      ThemeChangeNotifier().Notify(Kind);
    });
  }

  unsigned FPending = 0;
};

QPointer<TThemeEventFilter>& Filter() {
  static QPointer<TThemeEventFilter> filter;
  return filter;
}

} // namespace

int TThemeChangeNotifier::Subscribe(TThemeChangeHandler Handler) {
  const int id = FNextId++;
  FSubscriptions.push_back({id, std::move(Handler)});
  return id;
}

void TThemeChangeNotifier::Unsubscribe(int Subscription) {
  std::erase_if(FSubscriptions, [Subscription](const TSubscription& S) { return S.Id == Subscription; });
}

void TThemeChangeNotifier::Notify(TThemeChangeKind Kind) {
  if (Kind == tcTheme) tesra::ThemeChanged();
  // A copy: handlers may subscribe or unsubscribe meanwhile; one removed
  // during this round is not called any more.
  const std::vector<TSubscription> round = FSubscriptions;
  for (const TSubscription& subscription : round) {
    const bool stillThere = std::any_of(FSubscriptions.begin(), FSubscriptions.end(),
                                        [&](const TSubscription& S) { return S.Id == subscription.Id; });
    if (stillThere && subscription.Handler) subscription.Handler(Kind);
  }
}

TThemeChangeNotifier& ThemeChangeNotifier() {
  static TThemeChangeNotifier notifier;
  return notifier;
}

void AttachThemeNotifier() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || !Filter().isNull()) return;
  auto* filter = new TThemeEventFilter;
  filter->setParent(application);
  application->installEventFilter(filter);
  Filter() = filter;
  tesra::SetThemeLibraryLoader(&PlatformLoader);
  tesra::ThemeChanged();
}

void DetachThemeNotifier() {
  if (Filter().isNull()) return;
  delete Filter().data();
  Filter() = nullptr;
}

} // namespace platform
