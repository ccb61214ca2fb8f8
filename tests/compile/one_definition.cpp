// SPDX-License-Identifier: MIT
// Built five times into one program by check_one_definition.cmake: four
// units that each define the function named by LINKED_UNIT and are built
// with and without LINKED_NO_POSIX_WRITE=1 and -fno-exceptions, and one
// without LINKED_UNIT, main, which calls all four. Each unit uses every
// class of the list whose members could depend on how it is built: the
// stdout writer, and the buffers of string lines and of values printed
// through a stream.
#include <ostream>
#include <sstream>
#include <string>

#include "list/line_writer.hpp"
#include "list/node.hpp"

// The same type in every unit, so that the list's classes for it are too.
struct OneDefinitionPoint {
  int x;
  bool operator==(const OneDefinitionPoint&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const OneDefinitionPoint& point) {
    return out << '(' << point.x << ')';
  }
};

#ifdef LINKED_UNIT
void LINKED_UNIT() {
  linked::Node<int> numbers{1};
  const linked::ChainOwner numbersOwner(numbers);
  numbers.Add(2);
  numbers.GoToEndWithOutput();
  const linked::Node<std::string> strings{"text"};
  strings.GoToEndWithOutput();
  const linked::Node<OneDefinitionPoint> points{{3}};
  points.GoToEndWithOutput();
  std::ostringstream out;
  points.GoToEndWithOutput(out);
  linked::WriteLine(out.str());
}
#else
void PosixWithExceptions();
void PosixWithoutExceptions();
void StdioWithExceptions();
void StdioWithoutExceptions();

int main() {
  PosixWithExceptions();
  PosixWithoutExceptions();
  StdioWithExceptions();
  StdioWithoutExceptions();
}
#endif
