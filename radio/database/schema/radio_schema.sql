-- The radio database (data source ZIRez by default), one script for SQLite and PostgreSQL:
--   sqlite3 /var/lib/zarnox/zirez.db < radio_schema.sql
--   psql -d zirez -f radio_schema.sql
-- Equipment rows are made and kept by the radio front end; the monitor, the gateway collector
-- and the maintenance command only add, update and purge samples. Yes/No columns are BOOLEAN
-- (TRUE/FALSE; SQLite keeps them as 1/0); Date/Time columns hold local date and time
-- ('YYYY-MM-DD HH:MM:SS'), bound as parameters; Byte columns are SMALLINT.

CREATE TABLE IF NOT EXISTS Equipment (
  EquipmentID INTEGER PRIMARY KEY,
  UnitID INTEGER,
  InterfaceType VARCHAR(255),
  DNSName VARCHAR(255),
  IPAddress VARCHAR(255),
  MACAddress VARCHAR(255),
  Bandwidth VARCHAR(255),
  Category SMALLINT,
  Model VARCHAR(255),
  Role SMALLINT,
  PartnerID VARCHAR(255),
  SerialNumber VARCHAR(255),
  SNMPEnablee BOOLEAN NOT NULL DEFAULT FALSE,
  AdministrativeState VARCHAR(255),
  OperatingState VARCHAR(255),
  SoftwareVer VARCHAR(255),
  ReadCommunity VARCHAR(255),
  WriteCommunity VARCHAR(255),
  KeepAlivePoll BOOLEAN NOT NULL DEFAULT FALSE,
  PerformancePoll BOOLEAN NOT NULL DEFAULT FALSE,
  OnWatch BOOLEAN NOT NULL DEFAULT FALSE,
  WatchStarted TIMESTAMP,
  AlarmState INTEGER,
  RSSI REAL
);
CREATE INDEX IF NOT EXISTS Equipment_IPAddress ON Equipment (IPAddress);

CREATE TABLE IF NOT EXISTS NetAvail (
  ObjID INTEGER,
  ObjType VARCHAR(255),
  ObjName VARCHAR(255),
  RecType VARCHAR(255),
  BeginTime TIMESTAMP,
  EndTime TIMESTAMP,
  Interval SMALLINT,
  Nodes INTEGER,
  Availability REAL
);
CREATE INDEX IF NOT EXISTS NetAvail_BeginTime ON NetAvail (BeginTime);

CREATE TABLE IF NOT EXISTS PerfStats (
  IPAddress VARCHAR(255),
  CollectionTime TIMESTAMP,
  RecType VARCHAR(255),
  DayOfWeek SMALLINT,
  Hour SMALLINT,
  Interval SMALLINT,
  RSSI REAL,
  SNR REAL,
  SupplyV REAL,
  RegV REAL,
  Temperature REAL,
  TxPower REAL,
  AnalogIn REAL
);
CREATE INDEX IF NOT EXISTS PerfStats_CollectionTime ON PerfStats (CollectionTime);
