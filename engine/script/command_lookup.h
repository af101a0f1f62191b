// Keyword lookups over the command table: the full table, the pre-main table that exists from
// start-up until create_window, the reset skip set, and the aliases made by `new_command`.
// Development build only but for GetCommandName; the release build reads ids directly.
#pragma once
#include <string>

#include "shared/command_table.h"

#ifndef QV_RELEASE
// Makes the full table of the 604 keywords, the pre-main table and the reset skip set ready
// (they are built once a process); with_pre_main starts the pre-main phase, in which the lookups
// use the pre-main table.
void BuildCommandTable(bool with_pre_main);
// Ends the pre-main phase (at create_window and at shutdown).
void DeletePreMainTable();
bool IsPreMainPhase();
// Whether the reset skip set holds the id (passed over while the pre-main lines run again after a
// reset).
bool IsResetSkipCommand(QVCommandId id);

// Main phase: the keyword's id, else the alias's, else 609. Pre-main phase: a pre-main keyword's
// id, or an alias of a pre-main id; any other name gives 7 with *calc_fallback set, and the
// reader then puts a parameter holding the one text element "calc" in front of the line, so
// that the whole line as written becomes calc's expression.
QVCommandId GetCommandId(const std::string& name, bool* calc_fallback = nullptr);
// The full table's id of the name, or 609.
QVCommandId FindKeyword(const std::string& name);
// The alias table's id of the name, or 609.
QVCommandId FindAddedCommand(const std::string& name);
// Whether the pre-main table holds the id.
bool IsPreMainCommand(QVCommandId id);
// `new_command`: makes alias a second name of the existing keyword.
bool NewCommand(const std::string& existing, const std::string& alias);
// Adds an alias: an alias already defined is warned about and kept (true); an id that is no
// keyword is the error "このコマンドは設定できません" (false).
bool AddCommandAlias(QVCommandId id, const std::string& alias);
// Empties the alias table.
void ClearNewCommand();
#endif

// The keyword of an id (for messages), or null.
const char* GetCommandName(QVCommandId id);
