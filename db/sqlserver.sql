-- The two tables, for Microsoft SQL Server. Run once in the database that Login.ini names.
CREATE TABLE Category (
    ID INT IDENTITY(1, 1) NOT NULL CONSTRAINT PK_Category PRIMARY KEY,
    CategoryName NVARCHAR(100) NOT NULL CONSTRAINT DF_Category_Name DEFAULT N''
);
GO
CREATE TABLE Article (
    ID INT IDENTITY(1, 1) NOT NULL CONSTRAINT PK_Article PRIMARY KEY,
    Title NVARCHAR(200) NOT NULL CONSTRAINT DF_Article_Title DEFAULT N'',
    Body NVARCHAR(MAX) NOT NULL CONSTRAINT DF_Article_Body DEFAULT N'',
    Author NVARCHAR(100) NOT NULL CONSTRAINT DF_Article_Author DEFAULT N'',
    CategoryId INT NOT NULL CONSTRAINT FK_Article_Category REFERENCES Category (ID)
);
GO
