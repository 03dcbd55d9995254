#pragma once

// The string table: the text of id, or "" when there is none.
const char* LoadResString(int id);
