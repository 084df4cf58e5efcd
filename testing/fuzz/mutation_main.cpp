// Runs a fuzz target (LLVMFuzzerTestOneInput) without libFuzzer, for readers
// that live in the product's shared libraries and so cannot be built as a
// libFuzzer program:
//   <target> folder...                 replays every file of the folders
//   <target> --seconds N [--seed S] [--findings DIR] folder...
//                                      replays them, then for N seconds runs
//                                      inputs mutated from them with a seeded
//                                      generator
// A target fails an input by aborting (an oracle) or through the sanitizers;
// the input is then written to DIR (default: the working folder) first.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A target that keeps a module loaded across inputs unloads it here, before
// the test kit's per-thread registries go at exit.
extern "C" __attribute__((weak)) void KxFuzzTearDown();

namespace {

using Input = std::vector<std::uint8_t>;

// The input being run, for the handler that keeps it.
const Input* current = nullptr;
char findingPath[4096] = "crash-input";

extern "C" void keepInput(int signal) {
  if (current != nullptr) {
    if (std::FILE* f = std::fopen(findingPath, "wb")) {
      std::fwrite(current->data(), 1, current->size(), f);
      std::fclose(f);
    }
    std::fprintf(stderr, "input kept in %s\n", findingPath);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void run(const Input& input) {
  current = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  current = nullptr;
}

Input mutate(const std::vector<Input>& corpus, std::mt19937& random) {
  auto pick = [&](std::size_t below) {
    return below == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
  };
  Input input = corpus[pick(corpus.size())];
  const std::size_t steps = 1 + pick(8);
  for (std::size_t s = 0; s < steps; ++s) {
    switch (pick(7)) {
      case 0:  // one byte changed
        if (!input.empty()) input[pick(input.size())] = static_cast<std::uint8_t>(pick(256));
        break;
      case 1:  // one bit flipped
        if (!input.empty()) input[pick(input.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 2:  // a byte inserted, often one that means something to a reader
      {
        static const std::uint8_t kSpecial[] = {0,   1,   2,   3,   6,   10,  13,  21,   27,  ',',
                                                '=', '[', ']', ';', '0', '9', ' ', 0x7F, 0xFF};
        const std::uint8_t b =
            pick(2) == 0 ? kSpecial[pick(sizeof kSpecial)] : static_cast<std::uint8_t>(pick(256));
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(pick(input.size() + 1)), b);
      } break;
      case 3:  // a run removed
        if (!input.empty()) {
          const std::size_t at = pick(input.size());
          const std::size_t n = 1 + pick(std::min<std::size_t>(16, input.size() - at));
          input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                      input.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        break;
      case 4:  // a run repeated (long lines, many entries)
        if (!input.empty()) {
          const std::size_t at = pick(input.size());
          const std::size_t n = 1 + pick(std::min<std::size_t>(64, input.size() - at));
          const Input run(input.begin() + static_cast<std::ptrdiff_t>(at),
                          input.begin() + static_cast<std::ptrdiff_t>(at + n));
          for (std::size_t r = 1 + pick(64); r > 0; --r) {
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
          }
        }
        break;
      case 5:  // cut short
        input.resize(pick(input.size() + 1));
        break;
      default: {  // a piece of another input spliced in
        const Input& other = corpus[pick(corpus.size())];
        if (!other.empty()) {
          const std::size_t at = pick(other.size());
          const std::size_t n = 1 + pick(other.size() - at);
          input.insert(input.begin() + static_cast<std::ptrdiff_t>(pick(input.size() + 1)),
                       other.begin() + static_cast<std::ptrdiff_t>(at),
                       other.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        break;
      }
    }
  }
  if (input.size() > 65536) input.resize(65536);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  std::uint32_t seed = 1;
  std::string findings = ".";
  std::vector<Input> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--findings" && i + 1 < argc) {
      findings = argv[++i];
    } else {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
  }
  std::snprintf(findingPath, sizeof findingPath, "%s/crash-seed%u", findings.c_str(),
                static_cast<unsigned>(seed));
  std::signal(SIGABRT, keepInput);
  std::signal(SIGSEGV, keepInput);
  for (const Input& input : corpus) run(input);
  std::printf("%zu inputs replayed\n", corpus.size());
  if (corpus.empty() || seconds <= 0) {
    if (KxFuzzTearDown) KxFuzzTearDown();
    return corpus.empty() ? 1 : 0;
  }

  std::mt19937 random(seed);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  unsigned long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 16; ++i, ++runs) run(mutate(corpus, random));
  }
  std::printf("%lu mutated inputs run in %.0f s (seed %u)\n", runs, seconds,
              static_cast<unsigned>(seed));
  if (KxFuzzTearDown) KxFuzzTearDown();
  return 0;
}
