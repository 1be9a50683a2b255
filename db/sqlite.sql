-- The two tables, for SQLite. The SQLite ODBC driver leaves foreign keys off, so the
-- reference from Article to Category is also kept by triggers. The IDs are held to the range of
-- SQL Server's INT, as the program reads them: an article or category past 2147483647 is
-- refused, as SQL Server refuses its identity's overflow, rather than stored.
CREATE TABLE Category (
    ID INTEGER PRIMARY KEY AUTOINCREMENT
        CONSTRAINT CK_Category_ID CHECK (ID BETWEEN -2147483648 AND 2147483647),
    CategoryName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Article (
    ID INTEGER PRIMARY KEY AUTOINCREMENT
        CONSTRAINT CK_Article_ID CHECK (ID BETWEEN -2147483648 AND 2147483647),
    Title TEXT NOT NULL DEFAULT '',
    Body TEXT NOT NULL DEFAULT '',
    Author TEXT NOT NULL DEFAULT '',
    CategoryId INTEGER NOT NULL REFERENCES Category (ID)
        CONSTRAINT CK_Article_CategoryId CHECK (CategoryId BETWEEN -2147483648 AND 2147483647)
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
