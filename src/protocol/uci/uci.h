// The UCI command loop, its options and its start-up.
#pragma once

#include "core/text.h"
#include "engine/engine.h"

[[noreturn]] void uci_loop();
void uci_handle_line(Engine& e);
// One turn of the loop for the line in input_line: its commands, the search
// it asks for and the commands held back meanwhile. False once the input has
// ended (the program then quits).
bool uci_execute_line(Engine& e);

// Identification, options and "uciok".
void print_uci_identity();
int fen_version_from_text(const char* text);
// Reads "name N value V" from the tokens after "setoption"; true when the
// option was taken and the line may go on.
bool setoption(Engine& e, Tokenizer& t);
// Allocates the three tables from the option sizes, reporting any shortfall.
void allocate_tables(Engine& e);
// Backs fresh tables with memory (see prefault_tables), reporting a
// transposition table reduced to what the system has.
void uci_back_tables(Engine& e);
// How a search speaks under UCI: info lines, "bestmove", "info string".
extern const SearchOutput UCI_OUTPUT;
