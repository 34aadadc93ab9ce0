// Small MIB modules the tests of mosy and of the compiler use, each showing one kind of
// definition.
#pragma once

namespace cvd::mib::testing {

// SMIv2: a convention with an enumeration, a scalar using it, a table whose row has
// read-create columns, a column added to the interfaces table's row (a row of another
// module), and a notification registered below the module's ".0".
inline constexpr char kTestMib[] = R"(CVD-TEST-MIB DEFINITIONS ::= BEGIN
IMPORTS
    MODULE-IDENTITY, OBJECT-TYPE, NOTIFICATION-TYPE, Integer32, Counter32, enterprises
        FROM SNMPv2-SMI
    TEXTUAL-CONVENTION, RowStatus, DisplayString FROM SNMPv2-TC
    ifEntry FROM IF-MIB;

cvdTestMib MODULE-IDENTITY
    LAST-UPDATED "202612140000Z"
    ORGANIZATION "Test"
    CONTACT-INFO "Test"
    DESCRIPTION "A module of the tests."
    ::= { enterprises 32473 99 }

Colour ::= TEXTUAL-CONVENTION
    STATUS current
    DESCRIPTION "A colour."
    SYNTAX INTEGER { red(1), green(2), blue(3) }

cvdObjects OBJECT IDENTIFIER ::= { cvdTestMib 1 }
cvdNotifications OBJECT IDENTIFIER ::= { cvdTestMib 0 }

cvdColour OBJECT-TYPE
    SYNTAX Colour
    MAX-ACCESS read-write
    STATUS current
    DESCRIPTION "@LONG@"
    ::= { cvdObjects 1 }

cvdTable OBJECT-TYPE
    SYNTAX SEQUENCE OF CvdEntry
    MAX-ACCESS not-accessible
    STATUS current
    DESCRIPTION "A table."
    ::= { cvdObjects 2 }

cvdEntry OBJECT-TYPE
    SYNTAX CvdEntry
    MAX-ACCESS not-accessible
    STATUS current
    DESCRIPTION "A row."
    INDEX { cvdIndex }
    ::= { cvdTable 1 }

CvdEntry ::= SEQUENCE { cvdIndex Integer32, cvdName DisplayString, cvdStatus RowStatus }

cvdIndex OBJECT-TYPE
    SYNTAX Integer32 (1..100)
    MAX-ACCESS not-accessible
    STATUS current
    DESCRIPTION "An index."
    ::= { cvdEntry 1 }

cvdName OBJECT-TYPE
    SYNTAX DisplayString
    MAX-ACCESS read-create
    STATUS current
    DESCRIPTION "A name."
    ::= { cvdEntry 2 }

cvdStatus OBJECT-TYPE
    SYNTAX RowStatus
    MAX-ACCESS read-create
    STATUS current
    DESCRIPTION "The row's status."
    ::= { cvdEntry 3 }

ifCvdCounter OBJECT-TYPE
    SYNTAX Counter32
    MAX-ACCESS read-only
    STATUS deprecated
    DESCRIPTION "A column added to a row of another module."
    ::= { ifEntry 99 }

cvdEvent NOTIFICATION-TYPE
    OBJECTS { cvdColour, cvdName }
    STATUS current
    DESCRIPTION "Something happened."
    ::= { cvdNotifications 1 }

END
)";

// SMIv1 with a TRAP-TYPE.
inline constexpr char kV1Mib[] = R"(CVD-V1-MIB DEFINITIONS ::= BEGIN
IMPORTS
    enterprises FROM RFC1155-SMI
    OBJECT-TYPE FROM RFC-1212
    TRAP-TYPE FROM RFC-1215
    DisplayString FROM RFC1213-MIB;

cvdV1 OBJECT IDENTIFIER ::= { enterprises 32473 98 }

cvdV1Name OBJECT-TYPE
    SYNTAX DisplayString
    ACCESS read-only
    STATUS mandatory
    DESCRIPTION "A name."
    ::= { cvdV1 1 }

cvdV1Alarm TRAP-TYPE
    ENTERPRISE cvdV1
    VARIABLES { cvdV1Name }
    DESCRIPTION "An alarm."
    ::= 7

END
)";

// A module that breaks off in the middle of a definition.
inline constexpr char kBrokenMib[] = R"(CVD-BROKEN-MIB DEFINITIONS ::= BEGIN
IMPORTS OBJECT-TYPE, enterprises FROM SNMPv2-SMI;
cvdBroken OBJECT-TYPE
    SYNTAX INTEGER
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "Broken."
    ::= { enterprises 32473 97
END
)";

// A module importing from a module that exists nowhere.
inline constexpr char kMissingImportMib[] = R"(CVD-ORPHAN-MIB DEFINITIONS ::= BEGIN
IMPORTS OBJECT-TYPE, enterprises FROM SNMPv2-SMI
        CvdThing FROM CVD-NOWHERE-MIB;
cvdOrphan OBJECT-TYPE
    SYNTAX CvdThing
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "Orphan."
    ::= { enterprises 32473 96 }
END
)";

// A module of the user's own folder and one that imports from it.
inline constexpr char kUserBaseMib[] = R"(CVD-USER-BASE-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM SNMPv2-SMI;
cvdUserRoot OBJECT IDENTIFIER ::= { enterprises 32473 95 }
END
)";

inline constexpr char kUserMib[] = R"(CVD-USER-MIB DEFINITIONS ::= BEGIN
IMPORTS OBJECT-TYPE, Integer32 FROM SNMPv2-SMI
        cvdUserRoot FROM CVD-USER-BASE-MIB;
cvdUserValue OBJECT-TYPE
    SYNTAX Integer32
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "A value."
    ::= { cvdUserRoot 1 }
END
)";

}  // namespace cvd::mib::testing
