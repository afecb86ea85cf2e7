/*
 * Checks how TBitmap32 gets, replaces and releases its pixel storage, together with its
 * notifications, update bracket, font selection and lock. The fixture puts PlatformSpy into
 * detail::StoragePlatform, so each SetSize runs through wrappers that forward to the default
 * calls, count live handles and can fail one chosen step. EventLog records what the bitmap
 * announces meanwhile. The spy's state is static: SetUp resets it, and TearDown expects both live
 * counts to be back at 0. Bitmaps must therefore be local to the test body, so that they are
 * destroyed before TearDown looks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tesra/Tesra.h"

namespace tesra {
namespace {

constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();

// The library's own storage calls, wrapped so that a test sees every handle
// live and can make one step fail.
enum class Fault { None, Section, SectionWithoutBits, Context, Select };

struct PlatformSpy {
  // Taken from DefaultStoragePlatform and not from the installed table, so the wrappers can't end
  // up calling themselves.
  static inline detail::TStoragePlatform Real = detail::DefaultStoragePlatform();
  // Stays in force until it is reset, so a test sets it after building its starting bitmap and
  // clears it before using the bitmap again.
  static inline Fault FailAt = Fault::None;
  static inline int LiveSections = 0;
  static inline int LiveContexts = 0;
  // Every object passed to SelectObject, in call order, including those whose selection is made to
  // fail.
  static inline std::vector<void*> Selected;

  static HBITMAP CreateDIBSection(const TBitmapInfo& Info, TColor32*& Bits) {
    if (FailAt == Fault::Section) {
      // Clears the output as well, so that the caller can't go on with an old pointer.
      Bits = nullptr;
      return nullptr;
    }
    HBITMAP handle = Real.CreateDIBSection(Info, Bits);
    // Counted before the pixels are withheld below: in that case a real section exists, and
    // forgetting to delete it shows as a count of 1.
    if (handle != nullptr) ++LiveSections;
    // A section handed out without its pixels still has to be deleted.
    if (FailAt == Fault::SectionWithoutBits) Bits = nullptr;
    return handle;
  }
  static HDC CreateCompatibleDC() {
    if (FailAt == Fault::Context) return nullptr;
    HDC dc = Real.CreateCompatibleDC();
    if (dc != nullptr) ++LiveContexts;
    return dc;
  }
  static void* SelectObject(HDC DC, void* Object) {
    // Recorded before the fault is checked, so a failed attempt is seen too.
    Selected.push_back(Object);
    if (FailAt == Fault::Select) return nullptr;
    return Real.SelectObject(DC, Object);
  }
  static void DeleteDC(HDC DC) {
    // The count drops unconditionally. A context deleted twice gives -1, which fails the check
    // against 0 just as a leak does; sections work the same way.
    --LiveContexts;
    Real.DeleteDC(DC);
  }
  static void DeleteObject(HBITMAP Object) {
    --LiveSections;
    Real.DeleteObject(Object);
  }
};

// Records the three notifications of a bitmap in the order they arrive.
// Declared before the bitmap, so that it outlives it: the destructor notifies.
struct EventLog {
  std::vector<std::string> Events;
  void Attach(TBitmap32& Bitmap) {
    TObject* expected = &Bitmap;
    // Takes an event's name and returns the handler for it. The handler keeps the pointer and not
    // a copy, so names have to be string literals.
    auto record = [this, expected](const char* Name) {
      return [this, expected, Name](TObject* Sender) {
        EXPECT_EQ(Sender, expected);
        Events.emplace_back(Name);
      };
    };
    Bitmap.OnHandleChanged = record("HandleChanged");
    Bitmap.OnChange = record("Change");
    Bitmap.OnResize = record("Resize");
  }
};

// The order SetSize announces in, whether it succeeds or fails. Tests compare the whole list, so a
// missing, repeated or swapped event fails.
const std::vector<std::string> AllThree = {"HandleChanged", "Change", "Resize"};
const std::vector<std::string> NoEvents = {};

class BitmapStorage : public ::testing::Test {
protected:
  void SetUp() override {
    PlatformSpy::FailAt = Fault::None;
    PlatformSpy::LiveSections = PlatformSpy::LiveContexts = 0;
    PlatformSpy::Selected.clear();
    // Has to be in place before a test creates storage, or handles would be deleted through the
    // spy without having been counted.
    detail::StoragePlatform = {PlatformSpy::CreateDIBSection, PlatformSpy::CreateCompatibleDC,
                               PlatformSpy::SelectObject, PlatformSpy::DeleteDC, PlatformSpy::DeleteObject};
  }
  void TearDown() override {
    EXPECT_EQ(PlatformSpy::LiveSections, 0) << "leaked section";
    EXPECT_EQ(PlatformSpy::LiveContexts, 0) << "leaked device context";
    // Put back after the counts are checked, so that later tests in the program don't run through
    // the spy.
    detail::StoragePlatform = detail::DefaultStoragePlatform();
  }

  // A bitmap of the given size whose events are logged from here on.
  static void Prepare(TBitmap32& Bitmap, EventLog& Log, std::int32_t W, std::int32_t H) {
    // Sized before the log is attached, so the events of the setup don't mix with those under
    // test.
    Bitmap.SetSize(W, H);
    Log.Attach(Bitmap);
  }

  // Leaves Width and Height alone, because a bitmap without storage may still have one side above
  // 0, such as 4 x 0.
  static void ExpectNoStorage(const TBitmap32& Bitmap) {
    EXPECT_EQ(Bitmap.Bits, nullptr);
    EXPECT_EQ(Bitmap.DibHandle, nullptr);
    EXPECT_EQ(Bitmap.DeviceContext, nullptr);
    EXPECT_TRUE(Bitmap.IsEmpty());
  }
};

TEST_F(BitmapStorage, NewBitmapHasTheDefaults) {
  TBitmap32 bitmap;
  EXPECT_EQ(bitmap.Width, 0);
  EXPECT_EQ(bitmap.Height, 0);
  ExpectNoStorage(bitmap);
  EXPECT_EQ(bitmap.MasterAlpha(), 255u);
  EXPECT_EQ(bitmap.PenColor, 0xFFFFFFFFu);
  EXPECT_EQ(bitmap.OuterColor(), 0u);
  EXPECT_EQ(bitmap.DrawMode(), dmOpaque);
  EXPECT_EQ(bitmap.StretchFilter(), sfNearest);
  EXPECT_FALSE(bitmap.FontSelected);
  EXPECT_EQ(bitmap.PenPos, MakePoint(0, 0));
  EXPECT_EQ(bitmap.LockCount, 0);
  EXPECT_EQ(bitmap.UpdateCount, 0);
  EXPECT_FALSE(bitmap.OnChange || bitmap.OnHandleChanged || bitmap.OnResize || bitmap.OnPixelCombine);
  EXPECT_NE(bitmap.Font.OwnerLock, nullptr);
  const TBitmapInfo& info = bitmap.BitmapInfo;
  // The size of a bitmap info header alone, without the colour entry that follows it.
  EXPECT_EQ(info.biSize, 40u);
  EXPECT_EQ(info.biPlanes, 1);
  EXPECT_EQ(info.biBitCount, 32);
  EXPECT_EQ(info.biCompression, 0u);
  EXPECT_EQ(info.biWidth, 0);
  EXPECT_EQ(info.biHeight, 0);
  EXPECT_EQ(info.biSizeImage, 0u);
  EXPECT_EQ(info.bmiColors[0], 0u);
}

// Negative sides are clamped to 0 before the comparison with the current size, and only a
// difference after clamping counts as a change. From 0 x 5, a request for -1 x 5 becomes 0 x 5:
// the result is false and nothing fires. From 0 x 0, -3 x 10 becomes 0 x 10: that is a change and
// fires all three events, yet there is no storage because one side is 0.
TEST_F(BitmapStorage, SetSizeClampsComparesAndNotifiesInOrder) {
  struct Case {
    std::int32_t FromW, FromH, W, H;
    bool Result;
    std::int32_t Width, Height;
    bool Storage;
  };
  const Case cases[] = {
      {0, 0, -3, 10, true, 0, 10, false}, {0, 0, 4, 3, true, 4, 3, true},
      {0, 0, 0, 0, false, 0, 0, false},   {0, 0, -1, std::numeric_limits<std::int32_t>::min(), false, 0, 0, false},
      {4, 3, 4, 3, false, 4, 3, true},    {4, 3, 5, 3, true, 5, 3, true},
      {4, 3, 3, 4, true, 3, 4, true},     {4, 3, -5, -5, true, 0, 0, false},
      {4, 3, 4, 0, true, 4, 0, false},    {0, 5, -1, 5, false, 0, 5, false},
      {0, 5, 1, 5, true, 1, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.FromW) + "x" + std::to_string(c.FromH) + " -> " + std::to_string(c.W) + "x" +
                 std::to_string(c.H));
    EventLog log;
    TBitmap32 bitmap;
    Prepare(bitmap, log, c.FromW, c.FromH);
    EXPECT_EQ(bitmap.SetSize(c.W, c.H), c.Result);
    EXPECT_EQ(bitmap.Width, c.Width);
    EXPECT_EQ(bitmap.Height, c.Height);
    EXPECT_EQ(bitmap.Bits != nullptr, c.Storage);
    EXPECT_EQ(bitmap.DibHandle != nullptr, c.Storage);
    EXPECT_EQ(bitmap.DeviceContext != nullptr, c.Storage);
    EXPECT_EQ(bitmap.IsEmpty(), !c.Storage);
    EXPECT_EQ(log.Events, c.Result ? AllThree : NoEvents);
  }
}

TEST_F(BitmapStorage, NewStorageIsZeroedAlignedAndGapless) {
  // Odd and very narrow widths are included because padding at the end of a row would show there.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {4, 3}, {3, 7}, {257, 3}, {1, 1000}, {1000, 1}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TBitmap32 bitmap;
    ASSERT_TRUE(bitmap.SetSize(w, h));
    EXPECT_EQ(bitmap.BitmapInfo.biWidth, w);
    // A negative height makes the section top-down, so row 0 comes first in memory.
    EXPECT_EQ(bitmap.BitmapInfo.biHeight, -h);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bitmap.Bits) % 32, 0u);
    const int pixels = w * h;
    int nonZero = 0;
    // Counted instead of checked one by one, so a failure gives one message and not hundreds.
    for (int i = 0; i < pixels; ++i) nonZero += bitmap.Bits[i] != 0;
    EXPECT_EQ(nonZero, 0);
    // The last pixel sits at X + Y x Width, right after the rows before it.
    bitmap.SetPixel(w - 1, h - 1, 0x12345678u);
    // For 257 x 3 the last pixel is 256 + 2 x 257 = 770, which is 771 - 1.
    EXPECT_EQ(bitmap.Bits[pixels - 1], 0x12345678u);
    // The section stays selected into the context.
    ASSERT_FALSE(PlatformSpy::Selected.empty());
    // The list also holds the selections of the earlier sizes in this loop, so only its last entry
    // belongs to this bitmap.
    EXPECT_EQ(PlatformSpy::Selected.back(), bitmap.DibHandle);
  }
}

TEST_F(BitmapStorage, ResizingDropsThePixelsAndTheSameSizeKeepsThem) {
  TBitmap32 bitmap;
  bitmap.SetSize(4, 3);
  FillColors(bitmap.Bits, 12, 0xFF00FF00u);
  EXPECT_FALSE(bitmap.SetSize(4, 3));
  // Pixel (3, 2) is index 3 + 2 x 4 = 11, the last of the 12 filled.
  EXPECT_EQ(bitmap.GetPixel(3, 2), 0xFF00FF00u);
  bitmap.SetSize(5, 3);
  int nonZero = 0;
  // All 15 pixels of the new size are zero: old content is neither copied nor left behind.
  for (int i = 0; i < 15; ++i) nonZero += bitmap.Bits[i] != 0;
  EXPECT_EQ(nonZero, 0);
}

TEST_F(BitmapStorage, SizesTooLargeToAddressFailAndLeaveTheBitmapEmpty) {
  // The pixel count of each size is past the 32-bit signed maximum. 46341 x 46341 = 2147488281 is
  // barely over it, while 46340 squared would fit. A product cut to 32 bits could look harmless:
  // 100000 x 100000 would give 1410065408, and IntMax x IntMax would give 1. The size therefore
  // has to be checked without wrapping.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {
      {100000, 100000}, {IntMax, 2}, {2, IntMax}, {IntMax, IntMax}, {65536, 32768}, {46341, 46341},
  };
  for (const auto& [w, h] : sizes) {
    // Starting from 4 x 3 shows that the old storage is gone too after a failure, and that the old
    // size does not survive.
    for (bool hadStorage : {false, true}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (hadStorage ? " from 4x3" : " from 0x0"));
      EventLog log;
      TBitmap32 bitmap;
      Prepare(bitmap, log, hadStorage ? 4 : 0, hadStorage ? 3 : 0);
      try {
        bitmap.SetSize(w, h);
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can't allocate the DIB handle");
      }
      EXPECT_EQ(bitmap.Width, 0);
      EXPECT_EQ(bitmap.Height, 0);
      ExpectNoStorage(bitmap);
      // A failed resize still notifies, even from 0 x 0, where the size ends as it began.
      EXPECT_EQ(log.Events, AllThree);
      // The bitmap is usable again.
      EXPECT_TRUE(bitmap.SetSize(2, 2));
      EXPECT_NE(bitmap.Bits, nullptr);
    }
  }
}

TEST_F(BitmapStorage, PlatformFailuresRaiseTheirTextsAndLeakNothing) {
  const struct {
    Fault At;
    const char* Message;
  } cases[] = {
      {Fault::Section, "Can't allocate the DIB handle"},
      {Fault::SectionWithoutBits, "Can't allocate the DIB handle"},
      {Fault::Context, "Can't create compatible DC"},
      {Fault::Select, "Can't select an object into DC"},
  };
  for (const auto& c : cases) {
    for (bool hadStorage : {false, true}) {
      SCOPED_TRACE(std::string(c.Message) + (hadStorage ? " from 4x3" : " from 0x0"));
      EventLog log;
      TBitmap32 bitmap;
      Prepare(bitmap, log, hadStorage ? 4 : 0, hadStorage ? 3 : 0);
      // Set only after Prepare, which needs working calls to build the 4 x 3 start.
      PlatformSpy::FailAt = c.At;
      try {
        bitmap.SetSize(8, 8);
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), c.Message);
      }
      PlatformSpy::FailAt = Fault::None;
      EXPECT_EQ(bitmap.Width, 0);
      EXPECT_EQ(bitmap.Height, 0);
      ExpectNoStorage(bitmap);
      // Checked while the bitmap is still alive: the failing SetSize itself must release what it
      // had obtained, for example both the section and the context when the selection fails, and
      // not leave it to the destructor.
      EXPECT_EQ(PlatformSpy::LiveSections, 0);
      EXPECT_EQ(PlatformSpy::LiveContexts, 0);
      EXPECT_EQ(log.Events, AllThree);
    }
  }
}

TEST_F(BitmapStorage, TheStorageFailureReachesTheCallerEvenWhenAListenerThrows) {
  TBitmap32 bitmap;
  // The failing SetSize notifies before its error reaches the caller. An exception from this
  // listener must not replace the storage error, which the text compared below proves.
  bitmap.OnHandleChanged = [](TObject*) { throw std::runtime_error("listener"); };
  PlatformSpy::FailAt = Fault::Context;
  try {
    bitmap.SetSize(8, 8);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can't create compatible DC");
  }
  PlatformSpy::FailAt = Fault::None;
  // Removed before the bitmap is destroyed, since a destructor can notify too and an exception
  // leaving it would normally end the program.
  bitmap.OnHandleChanged = nullptr;
}

TEST_F(BitmapStorage, PropertySettersNotifyOnlyOnAChange) {
  TBitmap32 bitmap;
  int changes = 0;
  bitmap.OnChange = [&changes](TObject*) { ++changes; };
  // The steps run in order on one bitmap and build on each other: "DrawMode again" expects 0
  // because the step before it has already set dmBlend. OuterColor takes a new value here and
  // still fires nothing.
  const struct {
    const char* Name;
    std::function<void()> Set;
    int Changes;
  } steps[] = {
      {"DrawMode same", [&] { bitmap.SetDrawMode(dmOpaque); }, 0},
      {"DrawMode new", [&] { bitmap.SetDrawMode(dmBlend); }, 1},
      {"DrawMode again", [&] { bitmap.SetDrawMode(dmBlend); }, 0},
      {"MasterAlpha same", [&] { bitmap.SetMasterAlpha(255); }, 0},
      {"MasterAlpha past a byte", [&] { bitmap.SetMasterAlpha(1000); }, 1},
      {"StretchFilter same", [&] { bitmap.SetStretchFilter(sfNearest); }, 0},
      {"StretchFilter new", [&] { bitmap.SetStretchFilter(sfMitchell); }, 1},
      {"OuterColor", [&] { bitmap.SetOuterColor(0xFF123456u); }, 0},
  };
  for (const auto& step : steps) {
    changes = 0;
    step.Set();
    EXPECT_EQ(changes, step.Changes) << step.Name;
  }
  EXPECT_EQ(bitmap.DrawMode(), dmBlend);
  EXPECT_EQ(bitmap.MasterAlpha(), 1000u); // stored unchanged, not clamped
  EXPECT_EQ(bitmap.StretchFilter(), sfMitchell);
  EXPECT_EQ(bitmap.OuterColor(), 0xFF123456u);
}

TEST_F(BitmapStorage, TheUpdateBracketSilencesOnlyOnChangeAndIsNotReplayed) {
  EventLog log;
  TBitmap32 bitmap;
  log.Attach(bitmap);
  bitmap.BeginUpdate();
  // Two levels deep, so the first EndUpdate leaves the count at 1 and the Changed after it stays
  // silent as well.
  bitmap.BeginUpdate();
  bitmap.Changed();
  bitmap.SetDrawMode(dmCustom);
  bitmap.SetSize(2, 2);
  bitmap.EndUpdate();
  bitmap.Changed();
  // The resize inside the bracket still announces its new handle and size; only its Change is held
  // back.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"HandleChanged", "Resize"}));
  EXPECT_EQ(bitmap.DrawMode(), dmCustom);
  log.Events.clear();
  bitmap.EndUpdate();
  // Closing the last level does not make up for the suppressed changes; a caller who wants one has
  // to call Changed afterwards.
  EXPECT_EQ(log.Events, NoEvents);
  bitmap.Changed();
  EXPECT_EQ(log.Events, std::vector<std::string>{"Change"});
}

TEST_F(BitmapStorage, AnUnpairedEndUpdateFailsTheAssertionAndKeepsTheCount) {
  TThreadPersistent object;
  const auto expectAssertion = [&object] {
    try {
      object.EndUpdate();
      ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& e) {
      EXPECT_STREQ(e.what(), "Unpaired TThreadPersistent.EndUpdate");
    }
    // The count is tested before it is lowered, so a failed call leaves it at 0 and the object can
    // still be used.
    EXPECT_EQ(object.UpdateCount, 0);
  };
  expectAssertion();
  object.BeginUpdate();
  object.EndUpdate();
  expectAssertion();
  // Forced below zero to show that the assertion covers every count tested under 1, and not just
  // 0.
  object.UpdateCount = -2;
  EXPECT_THROW(object.EndUpdate(), EAssertionFailed);
  EXPECT_EQ(object.UpdateCount, -2);
}

TEST_F(BitmapStorage, DestroyingABitmapWithASizeFiresHandleChangedAndResizeOnly) {
  struct Case {
    std::int32_t W, H;
    std::vector<std::string> Events;
  };
  // What counts is the size, not the storage: 0 x 5 has no pixels but still fires, while 0 x 0 is
  // silent. Unlike Discard, destruction sends no Change.
  const Case cases[] = {
      {10, 10, {"HandleChanged", "Resize"}},
      {0, 5, {"HandleChanged", "Resize"}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    EventLog log;
    {
      // The inner scope destroys the bitmap while the log is still there to be read.
      TBitmap32 bitmap;
      Prepare(bitmap, log, c.W, c.H);
    }
    EXPECT_EQ(log.Events, c.Events) << c.W << "x" << c.H;
  }
}

TEST_F(BitmapStorage, DeselectFontPutsTheStockFontBack) {
  TBitmap32 bitmap;
  bitmap.SetSize(2, 2);
  // Drops the section that SetSize selected, so the list shows just what DeselectFont does.
  PlatformSpy::Selected.clear();
  bitmap.DeselectFont();
  EXPECT_TRUE(PlatformSpy::Selected.empty()); // nothing selected: nothing to do
  // Set by hand in place of really selecting a font; DeselectFont goes by this flag.
  bitmap.FontSelected = true;
  bitmap.DeselectFont();
  EXPECT_FALSE(bitmap.FontSelected);
  EXPECT_EQ(PlatformSpy::Selected, std::vector<void*>{StockFont});
  // A change of the font deselects it too.
  bitmap.FontSelected = true;
  // The font reports its change to the bitmap that owns it, so a stale font does not stay
  // selected.
  bitmap.Font.Changed();
  EXPECT_FALSE(bitmap.FontSelected);
  // Without a context only the flag is cleared; a resize deselects first.
  TBitmap32 empty;
  empty.FontSelected = true;
  empty.DeselectFont();
  EXPECT_FALSE(empty.FontSelected);
  bitmap.FontSelected = true;
  bitmap.SetSize(3, 3);
  EXPECT_FALSE(bitmap.FontSelected);
}

TEST_F(BitmapStorage, LockCountsEveryLockAndTheOwnLockIsReentrantAndExclusive) {
  TBitmap32 bitmap;
  bitmap.Lock();
  // A second lock by the same thread must not block; each one needs its own Unlock.
  bitmap.Lock();
  EXPECT_EQ(bitmap.LockCount, 2);
  bitmap.Unlock();
  bitmap.Unlock();
  EXPECT_EQ(bitmap.LockCount, 0);

  constexpr int threads = 4, rounds = 2000;
  // Plain integers on purpose: they are guarded by nothing but the bitmap's lock. If two threads
  // got in together, inside could reach 2 or entries could miss some of the 4 x 2000 = 8000
  // rounds.
  int inside = 0, entries = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        bitmap.Lock();
        if (++inside != 1) ADD_FAILURE() << "two holders";
        ++entries;
        --inside;
        bitmap.Unlock();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(entries, threads * rounds);
  EXPECT_EQ(bitmap.LockCount, 0);
}

TEST(CustomMap, StoresTheSizeUnchangedAndFiresNothing) {
  TCustomMap map;
  int events = 0;
  map.OnChange = map.OnResize = [&events](TObject*) { ++events; };
  EXPECT_TRUE(map.IsEmpty());
  // The base map does not clamp, unlike TBitmap32: -3 is stored as it is, and a negative side does
  // not make the map empty.
  EXPECT_TRUE(map.SetSize(-3, 7));
  EXPECT_EQ(map.Width, -3);
  EXPECT_EQ(map.Height, 7);
  EXPECT_FALSE(map.IsEmpty());
  EXPECT_FALSE(map.SetSize(-3, 7));
  EXPECT_TRUE(map.SetSize(-3, 8));
  map.Discard();
  EXPECT_EQ(map.Width, 0);
  EXPECT_EQ(map.Height, 0);
  EXPECT_TRUE(map.IsEmpty());
  // Neither SetSize nor Discard notifies at this level.
  EXPECT_EQ(events, 0);
  map.Resized();
  // Both handlers share the counter, so 1 means that Resized ran one of them and not both.
  EXPECT_EQ(events, 1);
}

TEST_F(BitmapStorage, DiscardReleasesTheStorageWithTheNotifications) {
  EventLog log;
  TBitmap32 bitmap;
  Prepare(bitmap, log, 6, 6);
  // Acts like a resize to nothing. The release of the handles themselves is confirmed by the live
  // counts in TearDown.
  bitmap.Discard();
  EXPECT_EQ(bitmap.Width, 0);
  ExpectNoStorage(bitmap);
  EXPECT_EQ(log.Events, AllThree);
}

} // namespace
} // namespace tesra
