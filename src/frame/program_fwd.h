#pragma once
// The program context by name only, for headers that take it by reference: a header of plain
// values and the operations over them need not make its includers rebuild on every change of the
// context (program.h). The files that use the context's members include program.h.

namespace velk::frame {

class Program;

}  // namespace velk::frame
