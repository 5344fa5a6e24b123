// Protocol stress: thousands of seeded random command lines, valid ones,
// valid ones with broken arguments and plain garbage, sent to the built
// engine while it searches and while it idles. The engine's own library is
// the oracle: it keeps the position the engine should hold and judges every
// move the engine answers with.
//
// Checked: every "isready" gets its "readyok" and every "ping N" its
// "pong N"; every UCI "go" gets exactly one "bestmove", legal in the
// position it was sent for; every xboard "move" is legal in the game; after
// each search the engine still holds the position it was given (its
// printposition FEN); at the end the engine answers and exits with status 0.
//
// TAVIK_STRESS_COMMANDS sets the number of commands per protocol (default
// 3000, a few seconds even under the sanitizers), TAVIK_STRESS_SEED the seed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/fen.h"
#include "core/bitboard.h"
#include "core/zobrist.h"
#include "moves/makemove.h"
#include "moves/move_text.h"
#include "moves/movegen.h"
#include "engine_child.h"

namespace {

// Longest wait for an answer: only a hung engine comes near it.
constexpr int HANG_MS = 60000;

// TAVIK_STRESS_SEED replaces the fixed seeds, for exploring other sessions.
unsigned seed_or(unsigned fixed) {
    const char* text = std::getenv("TAVIK_STRESS_SEED");
    return text ? unsigned(std::strtoul(text, nullptr, 10)) : fixed;
}

int command_count() {
    const char* text = std::getenv("TAVIK_STRESS_COMMANDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 3000;
}

// The engine as a child process with a line-oriented conversation.
class EngineProcess {
public:
    EngineProcess() {
        const EngineChild child = start_engine();
        pid_ = child.pid;
        in_ = child.in;
        out_ = child.out;
    }
    ~EngineProcess() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void send(const std::string& line) {
        std::string data = line + "\n";
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = write(in_, data.data() + done, data.size() - done);
            if (n <= 0) return;
            done += size_t(n);
        }
    }

    // The next output line, or false when the engine ended or hung.
    bool next_line(std::string& line) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANG_MS);
        for (;;) {
            size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now())
                               .count());
            if (left <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) return false;
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, size_t(n));
        }
    }

    // Closes the engine's input and returns its exit status (-1: killed or hung).
    int finish() {
        close(in_);
        in_ = -1;
        std::string line;
        while (next_line(line)) {
        }
        int status = 0;
        for (int i = 0; i < HANG_MS / 10; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool reaped_ = false;
    std::string buffer_;
};

// Positions with castling, en passant, promotions, checks, Chess960 rooks,
// mate and stalemate.
const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "n1r1k1rn/pP3p1p/8/8/8/8/Pp3P1P/N1R1K1RN w GCgc - 0 1",
    "8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1",
};
constexpr int FEN_COUNT = sizeof FENS / sizeof FENS[0];

// Garbage starts with a word that is no command of either protocol; the
// words after it may be anything, command words included.
const char* const FIRST_WORDS[] = {"xyzzy", "-1", "99999999999", "e2e4", "O-O", "\xff\xfe", "\t\x01", "0000", "Go"};
const char* const LATER_WORDS[] = {"", "name", "value", "startpos", "fen", "moves", "go", "position", "ponder",
                                   "e7e8q", "quit", "infinite", "stop", "isready", "-99999999999"};

struct Fixture {
    std::mt19937 rng;
    Position model;           // what the engine should hold
    int fen_version = 0;      // the castling notation the engine reads FEN with
    MoveEntry storage[MAX_MOVES];

    explicit Fixture(unsigned seed) : rng(seed) {
        static bool ready = false;
        if (!ready) {
            seed_random_with(1, 2);
            init_attack_tables();
            init_zobrist_keys();
            ready = true;
        }
        set_start_position(model);
    }

    int pick(int n) { return int(rng() % unsigned(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    std::vector<Move> legal_moves(Position& pos) {
        MoveList list;
        movelist_init(list, storage, pos);
        generate_moves(list);
        std::vector<Move> moves;
        for (const MoveEntry* entry = list.begin; entry != list.end; ++entry) moves.push_back(entry->move);
        return moves;
    }

    std::string move_text(Move m, const Position& pos) {
        char text[16];
        move_to_text(text, m, pos, fen_version);
        return text;
    }

    std::string fen_of(const Position& pos) {
        char text[FEN_BUFFER_SIZE];
        write_fen(pos, text);
        return text;
    }

    // Up to n random legal moves from pos, played on pos, as text.
    std::string random_line(Position& pos, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            std::vector<Move> moves = legal_moves(pos);
            if (moves.empty()) break;
            Move m = moves[size_t(pick(int(moves.size())))];
            text += ' ';
            text += move_text(m, pos);
            make_move(pos, m);
        }
        return text;
    }

    std::string garbage() {
        std::string line = FIRST_WORDS[pick(sizeof FIRST_WORDS / sizeof FIRST_WORDS[0])];
        for (int i = pick(6); i > 0; --i) {
            line += std::string(size_t(1 + pick(2) * pick(3)), ' ');
            if (chance(30)) {
                for (int k = pick(12); k >= 0; --k) line += char(' ' + pick(95));
            } else {
                line += LATER_WORDS[pick(sizeof LATER_WORDS / sizeof LATER_WORDS[0])];
            }
        }
        return line;
    }

    // The FEN the engine's printposition shows, read up to the blank line that ends the dump.
    bool engine_fen(EngineProcess& engine, std::string& fen) {
        engine.send("printposition");
        std::string line;
        while (engine.next_line(line)) {
            if (line.rfind("#   FEN: ", 0) == 0) fen = line.substr(9);
            if (line == "#       a  b  c  d  e  f  g  h ") return !fen.empty();
        }
        return false;
    }

    // Reads output until want; every line on the way goes to seen.
    bool read_until(EngineProcess& engine, const std::string& want, std::vector<std::string>& seen) {
        std::string line;
        while (engine.next_line(line)) {
            if (line == want) return true;
            seen.push_back(line);
        }
        return false;
    }
};

// A "position" command, valid or broken; the model follows what the engine
// must do with it (a refused FEN keeps the position, an illegal move ends
// the list with the moves before it played).
std::string uci_position(Fixture& f) {
    Position next;
    std::string line = "position";
    if (f.chance(50)) {
        set_start_position(next);
        line += " startpos";
    } else {
        const char* fen = FENS[f.pick(FEN_COUNT)];
        int version = f.fen_version;
        if (f.chance(10)) {
            line += " fen 8/8/8 w - - 0";  // refused: the position stays as it was
            return line;
        }
        parse_fen(next, fen, version);
        f.fen_version = version;
        line += std::string(" fen ") + fen;
    }
    if (f.chance(70)) {
        line += " moves" + f.random_line(next, f.pick(12));
        if (f.chance(15)) line += " a1a1 e7e5";  // the list ends at the illegal move
    }
    f.model = next;
    f.model.undo_count = 0;  // the oracle never takes these moves back
    return line;
}

std::string uci_setoption(Fixture& f) {
    switch (f.pick(9)) {
        case 0: return "setoption name Hash value " + std::to_string(1 + f.pick(8));
        case 1: return "setoption name Hash value -5";
        case 2: return "setoption name MultiPV value " + std::to_string(f.pick(4) - 1);
        case 3: return "setoption name Clear_Hash";
        case 4: return "setoption name Info_Depth value 99999999999";
        case 5: return "setoption name Ponder value " + std::string(f.chance(50) ? "true" : "maybe");
        case 6: return "setoption name Nonsense value 3";
        case 7: return "setoption name";
        default: return "setoption value 7 name";
    }
}

std::string uci_limits(Fixture& f) {
    switch (f.pick(7)) {
        case 0: return " nodes " + std::to_string(1 + f.pick(3000));
        case 1: return " depth " + std::to_string(1 + f.pick(3));
        case 2: return " movetime " + std::to_string(1 + f.pick(10));
        case 3: return " wtime " + std::to_string(f.pick(200)) + " btime " + std::to_string(f.pick(200)) +
                       " winc 0 binc 0 movestogo " + std::to_string(f.pick(5));
        case 4: return " wtime -99999999999 btime -5 nodes 500";
        case 5: return " depth 2 searchmoves" + [&] {
                           Position copy = f.model;
                           copy.undo_count = 0;
                           std::vector<Move> moves = f.legal_moves(copy);
                           std::string text;
                           for (int i = f.pick(4); i > 0 && !moves.empty(); --i) {
                               text += ' ';
                               text += f.move_text(moves[size_t(f.pick(int(moves.size())))], copy);
                           }
                           return text + (f.chance(30) ? " z9z9" : "");
                       }();
        default: return " mate 1 nodes 2000";
    }
}

// The lines that may go to the engine while a search runs; none of them may
// start another search or be lost. Returns how many isready were sent.
int uci_during_search(Fixture& f, EngineProcess& engine, int& deferred) {
    int readies = 0;
    for (int i = f.pick(4); i > 0; --i) {
        switch (f.pick(5)) {
            case 0: engine.send("isready"); ++readies; break;
            case 1: engine.send(f.garbage()); break;
            case 2:
                // At most four commands wait for the end of a search.
                if (deferred < 4) {
                    engine.send(f.chance(50) ? uci_position(f) : uci_setoption(f));
                    ++deferred;
                }
                break;
            case 3: engine.send("debug " + std::string(f.chance(50) ? "on" : "off")); break;
            default: engine.send("ponderhit"); break;
        }
    }
    return readies;
}

TEST(Stress, UciRandomCommands) {
    Fixture f(seed_or(20261222));
    EngineProcess engine;
    engine.send("uci");
    std::vector<std::string> seen;
    ASSERT_TRUE(f.read_until(engine, "uciok", seen));
    engine.send("setoption name Hash value 4");

    const int total = command_count();
    int searches = 0;
    for (int sent = 0; sent < total;) {
        const int kind = f.pick(100);
        if (kind < 25) {
            engine.send(uci_position(f));
            ++sent;
            continue;
        }
        if (kind < 35) {
            engine.send(uci_setoption(f));
            ++sent;
            continue;
        }
        if (kind < 50) {
            engine.send(f.garbage());
            ++sent;
            continue;
        }
        if (kind < 60) {
            engine.send("isready");
            seen.clear();
            ASSERT_TRUE(f.read_until(engine, "readyok", seen)) << "no readyok after command " << sent;
            ++sent;
            continue;
        }
        // A search: tiny limits, or an infinite / ponder search ended by stop.
        Position root = f.model;
        root.undo_count = 0;
        const bool endless = f.chance(30);
        std::string go = "go";
        if (endless) go += f.chance(50) ? " infinite" : " ponder" + uci_limits(f);
        else go += uci_limits(f);
        engine.send(go);
        int deferred = 0;
        int readies = uci_during_search(f, engine, deferred);
        if (endless || f.chance(30)) engine.send("stop");
        sent += 2 + readies;

        // Exactly one bestmove, legal at the root; the readyok lines come in any order around it.
        seen.clear();
        std::string line;
        std::string best;
        int readyoks = 0;
        while (best.empty()) {
            ASSERT_TRUE(engine.next_line(line)) << "no bestmove for: " << go;
            if (line == "readyok") ++readyoks;
            else if (line.rfind("bestmove ", 0) == 0) best = line;
        }
        engine.send("isready");
        for (;;) {
            ASSERT_TRUE(engine.next_line(line)) << "no readyok after: " << go;
            ASSERT_NE(line.rfind("bestmove", 0), 0u) << "second bestmove for: " << go;
            if (line == "readyok" && ++readyoks == readies + 1) break;
        }
        std::vector<Move> legal = f.legal_moves(root);
        std::string move = best.substr(9, best.find(' ', 9) - 9);
        if (legal.empty()) {
            EXPECT_EQ(move, "0000") << f.fen_of(root);
        } else {
            Move m = parse_legal_move(move.c_str(), root);
            EXPECT_NE(m, MOVE_INVALID) << best << " in " << f.fen_of(root) << " after " << go;
        }
        ++searches;

        // The search gave the position back; held-back commands then ran.
        std::string fen;
        ASSERT_TRUE(f.engine_fen(engine, fen));
        ASSERT_EQ(fen, f.fen_of(f.model)) << "after " << go;
    }
    EXPECT_GT(searches, 0);

    engine.send("go infinite");
    engine.send("isready");
    seen.clear();
    ASSERT_TRUE(f.read_until(engine, "readyok", seen));
    EXPECT_EQ(engine.finish(), 0);  // end of input mid-search: one bestmove, then exit
}

// One xboard command that changes or queries the game; the model follows
// the moves the engine is sent (forced mode: the engine never moves alone).
std::string xboard_command(Fixture& f) {
    switch (f.pick(12)) {
        case 0:
        case 1:
        case 2: {
            std::vector<Move> moves = f.legal_moves(f.model);
            if (moves.empty() || f.model.undo_count > 300) {
                set_start_position(f.model);
                return "new\nforce";
            }
            Move m = moves[size_t(f.pick(int(moves.size())))];
            std::string text = f.move_text(m, f.model);
            // A move without "usermove" is an unknown command (the features ask for the word).
            if (f.chance(10)) return text;
            make_move(f.model, m);
            return "usermove " + text;
        }
        case 3: return "usermove a1a1";
        case 4:
            if (f.model.undo_count > 0) unmake_move(f.model);
            return "undo";
        case 5:
            for (int i = 0; i < 2 && f.model.undo_count > 0; ++i) unmake_move(f.model);
            return "remove";
        case 6: {
            int version = f.fen_version;
            const char* fen = FENS[f.pick(FEN_COUNT)];
            parse_fen(f.model, fen, version);
            f.fen_version = version;
            return std::string("setboard ") + fen;
        }
        case 7: return "setboard 8/8/8/8 w";
        case 8: return f.chance(50) ? "level 0 " + std::to_string(f.pick(3)) + " 0" : "level 99999999999 1:99 -4";
        case 9: return f.chance(50) ? "st 99999999999" : "time 5000";
        case 10: return f.chance(50) ? "post" : "nopost";
        default: return f.garbage();
    }
}

TEST(Stress, XboardRandomCommands) {
    Fixture f(seed_or(7113));
    EngineProcess engine;
    engine.send("xboard");
    engine.send("protover 2");
    std::vector<std::string> seen;
    ASSERT_TRUE(f.read_until(engine, "feature done=1", seen));
    engine.send("option Transposition_Table_MB=4");
    engine.send("new");
    engine.send("force");
    int ping = 0, engine_moves = 0;
    // Everything before the pong has been answered; the engine's own moves
    // are checked and played on the model in order.
    auto sync = [&] {
        engine.send("ping " + std::to_string(++ping));
        seen.clear();
        if (!f.read_until(engine, "pong " + std::to_string(ping), seen)) return false;
        for (const std::string& line : seen) {
            if (line.rfind("move ", 0) != 0) continue;
            Move m = parse_legal_move(line.substr(5).c_str(), f.model);
            EXPECT_NE(m, MOVE_INVALID) << line << " in " << f.fen_of(f.model);
            if (m == MOVE_INVALID) return false;
            make_move(f.model, m);
            ++engine_moves;
        }
        return true;
    };
    const int total = command_count();
    for (int sent = 0; sent < total; ++sent) {
        // Commands in forced mode, or a search: "go" (the engine plays one
        // depth-limited move) or an analysis ended by "exit".
        if (f.pick(100) < 85) {
            engine.send(xboard_command(f));
        } else {
            const bool analysis = f.chance(40);
            // A mated or stalemated game has nothing to think about.
            if (f.legal_moves(f.model).empty()) continue;
            engine.send("sd " + std::to_string(1 + f.pick(3)));
            engine.send("st 0");
            engine.send("level 0 0 0");
            engine.send(analysis ? "analyze" : "go");
            if (analysis) {
                // Moves and take-backs restart the analysis on the new game.
                for (int i = f.pick(3); i > 0; --i) {
                    std::vector<Move> moves = f.legal_moves(f.model);
                    if (f.chance(30) && f.model.undo_count > 0) {
                        unmake_move(f.model);
                        engine.send("undo");
                    } else if (!moves.empty()) {
                        Move m = moves[size_t(f.pick(int(moves.size())))];
                        engine.send("usermove " + f.move_text(m, f.model));
                        make_move(f.model, m);
                    }
                }
                engine.send("exit");
            } else {
                ASSERT_TRUE(sync()) << "no pong after go";
            }
            engine.send("force");
        }
        ASSERT_TRUE(sync()) << "no pong " << ping;
        if (f.chance(20) || f.model.undo_count > 600) {
            std::string fen;
            ASSERT_TRUE(f.engine_fen(engine, fen));
            ASSERT_EQ(fen, f.fen_of(f.model)) << "after command " << sent;
            if (f.model.undo_count > 600) {
                engine.send("new");
                set_start_position(f.model);
                engine.send("force");
            }
        }
    }
    EXPECT_GT(engine_moves, 0);
    engine.send("ping 99999999999");
    seen.clear();
    ASSERT_TRUE(f.read_until(engine, "pong 99999999999", seen));
    EXPECT_EQ(engine.finish(), 0);
}

}  // namespace
