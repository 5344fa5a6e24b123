# Checks a PGN file written by the xboard GUI: every game must carry a final
# result and end for a chess reason (mate, stalemate, a draw rule, a
# resignation, the GUI's move-limit draw). Illegal or refused moves, flag
# falls, false claims, engines that died or stopped answering, and unfinished
# games fail. Prints one line per game; exits 1 on any failure or when the
# file holds fewer games than `expect` (awk -v expect=N). A flag fall of the
# other program (not named `engine`, awk -v engine=NAME) is only reported:
# it says nothing about the engine under test.

function finish_game(    reason, tail, why, loser) {
    if (!in_game) return
    games++
    reason = ""
    tail = moves
    if (match(tail, /\{[^{}]*\}[ \t]*(1-0|0-1|1\/2-1\/2|\*)[ \t]*$/)) {
        tail = substr(tail, RSTART + 1)
        reason = substr(tail, 1, index(tail, "}") - 1)
    }
    why = ""
    if (result !~ /^(1-0|0-1|1\/2-1\/2)$/)
        why = "no final result (" result ")"
    else if (reason ~ /^(White|Black) wins on time$/ &&
             index(loser = (reason ~ /^White/ ? black : white), engine) != 1)
        printf "warning: %s lost on time\n", loser
    else if (tolower(reason " " termination) ~ /illegal|invalid|time|flag|forfeit|exit|crash|disconnect|error|false|stall|abort|broken|killed|pipe/)
        why = "abnormal end"
    printf "game %d: %s - %s %s {%s}%s\n", games, white, black, result, reason, \
        (why == "" ? "" : "  <-- FAIL: " why)
    if (why != "") failed++
    in_game = 0; moves = ""; result = ""; termination = ""; white = ""; black = ""
}

/^\[Event / { finish_game(); in_game = 1; next }
/^\[White / { white = $0; sub(/^\[White "/, "", white); sub(/"\]$/, "", white); next }
/^\[Black / { black = $0; sub(/^\[Black "/, "", black); sub(/"\]$/, "", black); next }
/^\[Result / { result = $0; sub(/^\[Result "/, "", result); sub(/"\]$/, "", result); next }
/^\[Termination / { termination = $0; next }
/^\[/ { next }
in_game { moves = moves " " $0 }

END {
    finish_game()
    if (games < expect) {
        printf "FAIL: %d game(s) in the PGN, %d expected\n", games, expect
        failed++
    }
    exit failed ? 1 : 0
}
