// Writes the large example's kind of data fast: N points of a spiral galaxy
// of colours as "x,y,red,green,blue" lines after a header line, to standard
// output. examples/large/make-chart.sh does the same in awk, which takes
// many minutes for tens of millions of points on a shared machine; this
// writes 50,000,000 points (about 1.7 GB) in well under a minute.
//   make_points N > points.csv
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Appends value with `digits` fraction digits and then `end`.
char* Put(char* at, double value, int digits, char end) {
  at = std::to_chars(at, at + 32, value, std::chars_format::fixed, digits).ptr;
  *at++ = end;
  return at;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_points N > points.csv\n", stderr);
    return 1;
  }
  const long long points = std::atoll(argv[1]);
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<char> buffer(1 << 20);
  char* at = buffer.data();
  std::fputs("x,y,red,green,blue\n", stdout);
  for (long long i = 0; i < points; ++i) {
    const double t = unit(random);
    const int arm = int(unit(random) * 3);
    const double angle = t * 9.0 + arm * 2.0944 + (unit(random) - 0.5) * 0.6;
    const double r = t * 0.95;
    at = Put(at, r * std::cos(angle), 5, ',');
    at = Put(at, r * std::sin(angle), 5, ',');
    at = Put(at, 1 - t, 3, ',');
    at = Put(at, 0.3 + 0.7 * t * (1 - t) * 4, 3, ',');
    at = Put(at, t, 3, '\n');
    if (at - buffer.data() > (1 << 20) - 256) {
      if (std::fwrite(buffer.data(), 1, size_t(at - buffer.data()), stdout) != size_t(at - buffer.data())) return 1;
      at = buffer.data();
    }
  }
  if (std::fwrite(buffer.data(), 1, size_t(at - buffer.data()), stdout) != size_t(at - buffer.data())) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
