-- The two tables, for SQLite. The SQLite ODBC driver leaves foreign keys off, so the
-- reference from Article to Category is also kept by triggers.
CREATE TABLE Category (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CategoryName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Article (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Title TEXT NOT NULL DEFAULT '',
    Body TEXT NOT NULL DEFAULT '',
    Author TEXT NOT NULL DEFAULT '',
    CategoryId INTEGER NOT NULL REFERENCES Category (ID)
);

CREATE TRIGGER ArticleCategoryOnInsert BEFORE INSERT ON Article
WHEN NOT EXISTS (SELECT 1 FROM Category WHERE ID = NEW.CategoryId)
BEGIN
    SELECT RAISE(ABORT, 'FOREIGN KEY constraint failed');
END;

CREATE TRIGGER ArticleCategoryOnUpdate BEFORE UPDATE OF CategoryId ON Article
WHEN NOT EXISTS (SELECT 1 FROM Category WHERE ID = NEW.CategoryId)
BEGIN
    SELECT RAISE(ABORT, 'FOREIGN KEY constraint failed');
END;

CREATE TRIGGER CategoryInUseOnDelete BEFORE DELETE ON Category
WHEN EXISTS (SELECT 1 FROM Article WHERE CategoryId = OLD.ID)
BEGIN
    SELECT RAISE(ABORT, 'FOREIGN KEY constraint failed');
END;

CREATE TRIGGER CategoryInUseOnRenumber BEFORE UPDATE OF ID ON Category
WHEN NEW.ID <> OLD.ID AND EXISTS (SELECT 1 FROM Article WHERE CategoryId = OLD.ID)
BEGIN
    SELECT RAISE(ABORT, 'FOREIGN KEY constraint failed');
END;
