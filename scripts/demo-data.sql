-- A handful of categories and articles for the demo database.
INSERT INTO Category (CategoryName) VALUES ('技术');
INSERT INTO Category (CategoryName) VALUES ('文学');
INSERT INTO Category (CategoryName) VALUES ('History');
INSERT INTO Category (CategoryName) VALUES ('随笔');

INSERT INTO Article (Title, Body, Author, CategoryId) VALUES
    ('数据库入门', '介绍关系数据库的基本概念：表、行、列和主键。', '王伟', 1),
    ('Writing portable C++', 'Notes on keeping one code base building on several platforms.', 'Ada Chen', 1),
    ('春晓', '春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。', '孟浩然', 2),
    ('The Silk Road', 'How trade routes joined Chang''an to the Mediterranean.', 'M. Rossi', 3),
    ('周末的书店', '在一家小书店里度过的下午。', '李娜', 4),
    ('Notes on "quoting" & 100% escapes', 'Apostrophes, quotes and percent signs survive: it''s 100% "fine".', 'QA', 4);
