// The trigger of the library's start-up. Every unit's header includes this
// one, which names no unit; the sequence it runs is in Tesra_Startup.cpp,
// the top of the library, so the includes stay one-way.
#pragma once

namespace tesra {

namespace detail {
// Runs the start-up of every unit of the library once, in a fixed order,
// before the first user of any unit: an object of this class sits in every
// translation unit that includes a library header (constructed before
// anything else of that unit), and the first one constructed does the work.
// The last one destroyed runs the finalisation in reverse order.
class UnitsInitializer {
public:
  UnitsInitializer();
  ~UnitsInitializer();
  UnitsInitializer(const UnitsInitializer&) = delete;
  UnitsInitializer& operator=(const UnitsInitializer&) = delete;
};
static UnitsInitializer unitsInitializer;
} // namespace detail

} // namespace tesra
