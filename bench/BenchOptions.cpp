/*
 * Splits a benchmark program's command line between the library's options and Google Benchmark's.
 * Ours are gathered in the terminal runner's spelling, parsed by its parser and applied to the
 * library at once, while the rest is returned behind the defaults. An option that cannot be used
 * ends the process instead of returning.
 */
#include "bench/BenchOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/cli/CommandLine.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {

namespace {

[[noreturn]] void Refuse(const char* Program, const std::string& Message) {
  std::fprintf(stderr, "%s: %s\n", Program, Message.c_str());
  std::exit(2);
}

} // namespace

std::vector<char*> BenchArguments(int Argc, char** Argv, std::vector<std::string>& Defaults) {
  std::vector<char*> arguments{Argv[0]};
  // data() points into the caller's strings, so Defaults is taken by reference and is not const.
  for (std::string& flag : Defaults) arguments.push_back(flag.data());
  std::vector<std::string> ours;
  for (int i = 1; i < Argc; ++i) {
    const std::string argument = Argv[i];
    const std::string name = argument.substr(0, argument.find('='));
    if (argument == "--simd" && i + 1 < Argc) {
      ours.push_back(argument);
      ours.push_back(Argv[++i]);
    } else if (name == "--simd" || name == "--plain-blend") {
      // A trailing --simd lands here too, since the branch above needs a value to follow it.
      ours.push_back(argument);
    } else if (argument == "--blend-set=plain") {
      ours.push_back("--plain-blend");
    } else if (name == "--blend-set") {
      // The MMX set is what start-up chooses where the processor has it.
      if (argument != "--blend-set=mmx")
        Refuse(Argv[0], "--blend-set: '" + argument.substr(std::min(argument.size(), std::size_t{12})) +
                            "' is not one of plain, mmx");
    } else {
      arguments.push_back(Argv[i]);
    }
  }
  try {
    const TCliOptions options = ParseCommandLine(ours);
    // Without these options the library keeps the choices it already had.
    if (options.PlainBlend) tesra::SelectBlendSet(tesra::bkPlain);
    if (options.Simd) tesra::SelectSimdLevel(*options.Simd);
  } catch (const ECommandLineError& e) {
    Refuse(Argv[0], e.what());
  }
  return arguments;
}

} // namespace tesrabench
