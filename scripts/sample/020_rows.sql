-- The rows of the order book and of the type table, written out. The lines of
-- each order add up to its AMOUNT. Texts stay within code page 1252, the
-- client code page this file is run with; CHAR and VARCHAR columns (CCSID 37)
-- hold Latin-1 only, the GRAPHIC ones (CCSID 1200) also the rest of 1252.
insert into SAMPLE.CUSTOMERS (CUSTNO, NAME, CITY, COUNTRY, SINCE, CREDIT_LIMIT) values
  (1, 'Müller Werkzeuge', 'Zürich', 'CH', '1998-03-15', 50000.00),
  (2, 'Hansen & Søn', 'Århus', 'DK', '2004-11-02', 20000.00),
  (3, 'Café Lumière', 'Lyon', 'FR', null, 5000.00),
  (4, 'Northwind Traders', null, 'US', '2019-07-01', 0),
  (5, 'Kraków Maszyny Sp. z o.o.', 'Kraków', 'PL', '2011-05-20', 12500.50),
  (6, 'O''Brien Hardware', 'Cork', 'IE', '2015-09-30', 7500.00),
  (7, 'Señor Herramientas S.A.', 'Málaga', 'ES', '2021-01-04', 3000.00),
  (8, 'Nordic Tools AB', 'Göteborg', 'SE', '2008-12-31', 99999.99);

insert into SAMPLE.PRODUCTS
    (PRODNO, NAME, NAME_LOCAL, PRICE, WEIGHT_KG, IN_STOCK, EAN, CODE, PICTURE, DATASHEET) values
  ('HAM-0001', 'Claw hammer 450 g', 'Latthammer 450 g', 24.90, 0.62, 140, '7610000000017',
   X'C8C1D401', X'89504E470D0A1A0A', 'Forged steel head, ash handle.'),
  ('SAW-0002', 'Hand saw 550 mm', 'Fuchsschwanz 550 mm', 31.50, 0.48, 75, '7610000000024',
   X'E2C1E602', null, 'Hardened teeth, 7 per inch.'),
  ('DRL-0003', 'Cordless drill 18 V', 'Akku-Bohrschrauber 18 V', 189.00, 1.75, 12,
   '7610000000031', X'C4D9D303', null, null),
  ('SCR-0004', 'Screwdriver set, 12 pieces', 'Schraubendreher-Satz, 12-teilig', 45.00, 1.10, 60,
   '7610000000048', X'E2C3D904', null, 'Slotted, Phillips and Torx.'),
  ('TAP-0005', 'Tape measure 5 m', 'Maßband 5 m', 9.95, 0.21, 300, null, X'E3C1D705', null,
   null),
  ('GLV-0006', 'Work gloves, size 9', 'Arbeitshandschuhe, Größe 9', 6.40, 0.09, 0, '7610000000062',
   null, null, null);

insert into SAMPLE.ORDERS (ORDERNO, CUSTNO, ORDERED, AMOUNT, NOTE) values
  (1001, 1, '2024-01-15 09:30:00.000000', 1250.00, 'First order of the year'),
  (1002, 1, '2024-02-03 14:05:12.250000', 89.90, null),
  (1003, 2, '2024-02-11 08:00:00.000000', 4300.50, 'Express, "fragile"'),
  (1004, 3, '2024-03-01 17:45:30.123456', 15.75, 'Croissants; café au lait'),
  (1005, 1, '2024-03-20 11:11:11.000000', 640.00, null),
  (1006, 5, '2024-04-02 10:00:00.000000', 378.00, 'Zamówienie próbne'),
  (1007, 7, '2024-04-18 16:20:45.500000', 63.00, null);

insert into SAMPLE.ORDER_LINES (ORDERNO, LINENO, PRODNO, QUANTITY, UNIT_PRICE) values
  (1001, 1, 'DRL-0003', 5, 189.00),
  (1001, 2, 'HAM-0001', 10, 24.90),
  (1001, 3, 'GLV-0006', 8, 7.00),
  (1002, 1, 'SCR-0004', 2, 44.95),
  (1003, 1, 'DRL-0003', 20, 189.00),
  (1003, 2, 'SAW-0002', 15, 31.50),
  (1003, 3, 'TAP-0005', 5, 9.60),
  (1004, 1, 'GLV-0006', 2, 6.40),
  (1004, 2, 'TAP-0005', 1, 2.95),
  (1005, 1, 'SCR-0004', 10, 45.00),
  (1005, 2, 'SAW-0002', 4, 30.00),
  (1005, 3, 'HAM-0001', 2, 35.00),
  (1006, 1, 'DRL-0003', 2, 189.00),
  (1007, 1, 'SAW-0002', 2, 31.50);

insert into SAMPLE.DATATYPES values
  (1, 'ABC', 'Hello, world', 'Grüße', 'Not in CCSID 37: € Œ œ Š š Ž ž Ÿ ™ … „“', 'A character large object',
   X'000102FF', X'0123456789ABCDEF', X'CAFE', 12345.678901234, 9876.54321,
   42, 123456, 9876543210, 3.25, 2.718281828459045, '2024-02-29', '13:45:30',
   '2024-02-29 13:45:30.123456'),
  (2, '', '', '', '', '', X'', X'0000000000000000', X'', 0, 0, 0, 0, 0, 0, 0, '0001-01-01',
   '00:00:00', '0001-01-01 00:00:00.000000'),
  (3, 'ZZZZZZZZZZ', 'Längster Wert', 'ÿÿÿÿÿÿÿÿÿÿ', 'Last', 'Z', X'FF', X'FFFFFFFFFFFFFFFF',
   X'FF', 9999999999999999999999.999999999, 9999999999.99999, 32767, 2147483647,
   9223372036854775807, 3.4e38, 1.7976931348623157e308, '9999-12-31', '23:59:59',
   '9999-12-31 23:59:59.999999'),
  (4, 'NEG', 'Negative numbers', null, null, null, null, null, null,
   -9999999999999999999999.999999999, -9999999999.99999, -32768, -2147483648,
   -9223372036854775808, -1.5e-38, -2.2250738585072014e-308, '1970-01-01', '12:00:00',
   '1970-01-01 00:00:00.000001'),
  (5, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null,
   null, null, null);
