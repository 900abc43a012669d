#pragma once
// Files found under a name the run needs for a temporary file of its own:
// MWORK\TMP of the trim, a listing's .BAK of its rewrite, $TMP.TMP of an
// upload's entry edit. The run's own temporary files are in its journal (and
// the upload check's in its progress file), which remove or finish them, so
// such a file was left by the DOS program or a tool, and may hold the only
// whole copy of the file it stood for. One rule for all of them: a leftover
// is never deleted. When the file it stood for is missing, it becomes that
// file again; otherwise it is kept under the first free name of its
// extension replaced by 001 to 999 (MWORK\TMP.001, FILES.001, $TMP.001).
// One KORVEX.LOG line names both and says why. No free name is a failure
// (situation 58), for the error trap.
#include <string>
#include <string_view>

#include "common/run_context.h"

namespace korvex {

enum class LeftoverOutcome { none, restored, keptAside };

// leftover: the temporary name the run needs; original: the file it stands
// for.
LeftoverOutcome keepLeftover(RunContext& context, const std::string& leftover, const std::string& original);

// Whether a file name is one that keepLeftover may keep a leftover of that
// name under ("$TMP.001" for "$TMP.TMP"); names compared with letters folded.
bool isKeptLeftoverName(std::string_view name, std::string_view leftoverName);

}  // namespace korvex
