// The ODBC access layer of the suite: include this one header.
//
// Environment, Connection and Transaction (connection.h), Statement (statement.h), Row
// (row.h), Param and Memo (param.h), DbError (db_error.h). The layer hides what differs
// between the SQLite and the PostgreSQL drivers: SUCCESS_WITH_INFO is success, an UPDATE or
// DELETE that finds no row changed 0 rows, a repeated key is DbError::isDuplicateKey() on
// both, text is made valid UTF-8 and Text values are cut to 255 bytes before they are bound,
// and new AutoNumber keys come back from Connection::insertReturningKey.
#pragma once

#include "db/odbc/connection.h"
#include "db/odbc/db_error.h"
#include "db/odbc/param.h"
#include "db/odbc/row.h"
#include "db/odbc/statement.h"
#include "db/odbc/text_value.h"
