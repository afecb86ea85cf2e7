// A bitmap destroyed while another thread holds its lock: the destructor
// waits for the lock, and the object must outlive the holder's whole
// Unlock. ThreadSanitizer (and AddressSanitizer) see a use after free if
// it does not; CI runs this under both.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tesra/Tesra.h"

namespace tesra {
namespace {

TEST(BitmapLock, DestroyingWaitsForTheHoldersWholeUnlock) {
  constexpr int bitmaps = 200;
  for (int i = 0; i < bitmaps; ++i) {
    auto* bitmap = new TBitmap32;
    bitmap->SetSize(4, 4);
    std::atomic<bool> locked{false};
    std::thread holder([&] {
      bitmap->Lock();
      locked = true;
      // Hold it a moment so that the destructor is already waiting.
      for (int spin = 0; spin < 2000; ++spin) std::this_thread::yield();
      bitmap->Unlock();
    });
    while (!locked) std::this_thread::yield();
    delete bitmap;
    holder.join();
  }
}

// Counts stay exact while threads lock different bitmaps at once.
TEST(BitmapLock, CountsBalanceAcrossThreads) {
  std::vector<std::unique_ptr<TBitmap32>> maps(8);
  for (auto& m : maps) m = std::make_unique<TBitmap32>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < 1000; ++n) {
        TBitmap32& b = *maps[static_cast<std::size_t>((t + n) % 8)];
        b.Lock();
        b.Unlock();
      }
    });
  for (auto& thread : threads) thread.join();
  for (auto& m : maps) EXPECT_EQ(m->LockCount, 0);
}

} // namespace
} // namespace tesra
