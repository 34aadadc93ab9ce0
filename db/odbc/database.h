// The ODBC access layer of the suite: include this one header.
//
// Environment, Connection and Transaction (connection.h), Statement (statement.h), Row
// (row.h), Param and Memo (param.h), DbError (db_error.h). The layer hides what differs
// between the SQLite and the PostgreSQL drivers: SUCCESS_WITH_INFO is success, an UPDATE or
// DELETE that finds no row changed 0 rows, a repeated key is DbError::isDuplicateKey() on
// both, text is made valid UTF-8 and Text values are cut to 255 bytes before they are bound,
// and new AutoNumber keys come back from Connection::insertReturningKey.
#pragma once

#include "connection.h"
#include "db_error.h"
#include "param.h"
#include "row.h"
#include "statement.h"
#include "text_value.h"
