-- The tables of the sample library SAMPLE: a small order book (customers,
-- products, orders and their lines), a ledger of tens of thousands of entries
-- to page through, and a table that holds one column of every common type.
create schema SAMPLE;

create table SAMPLE.CUSTOMERS (
  CUSTNO       integer       not null,
  NAME         varchar(40)   not null,
  CITY         char(20),
  COUNTRY      char(2)       not null with default 'CH',
  SINCE        date,
  CREDIT_LIMIT decimal(9,2)  not null with default,
  constraint CUSTOMERS_KEY primary key (CUSTNO)
);

create table SAMPLE.PRODUCTS (
  PRODNO      char(8)        not null,
  NAME        varchar(60)    not null,
  NAME_LOCAL  vargraphic(60) ccsid 1200,
  PRICE       decimal(9,2)   not null,
  WEIGHT_KG   real,
  IN_STOCK    smallint       not null with default 0,
  EAN         char(13),
  CODE        char(4) for bit data,
  PICTURE     blob(1M),
  DATASHEET   clob(1M),
  constraint PRODUCTS_KEY primary key (PRODNO),
  constraint PRODUCTS_EAN unique (EAN)
);

create table SAMPLE.ORDERS (
  ORDERNO integer       not null,
  CUSTNO  integer       not null,
  ORDERED timestamp     not null,
  AMOUNT  decimal(11,2) not null,
  NOTE    varchar(200),
  constraint ORDERS_KEY primary key (ORDERNO),
  constraint ORDERS_CUSTOMER foreign key (CUSTNO) references SAMPLE.CUSTOMERS (CUSTNO)
);

create table SAMPLE.ORDER_LINES (
  ORDERNO    integer      not null,
  LINENO     smallint     not null,
  PRODNO     char(8)      not null,
  QUANTITY   integer      not null,
  UNIT_PRICE decimal(9,2) not null,
  constraint ORDER_LINES_KEY primary key (ORDERNO, LINENO),
  constraint ORDER_LINES_ORDER foreign key (ORDERNO) references SAMPLE.ORDERS (ORDERNO)
    on delete cascade,
  constraint ORDER_LINES_PRODUCT foreign key (PRODNO) references SAMPLE.PRODUCTS (PRODNO)
);

-- Bookings on a dozen accounts over five years; CUSTNO is empty for internal
-- bookings. AMOUNT is packed, QUANTITY zoned decimal. Its foreign key and
-- indexes follow its rows (030_ledger.sql): built once over all rows, they
-- cost a fraction of keeping them up row by row.
create table SAMPLE.LEDGER (
  ENTRYNO   integer       not null,
  ACCOUNT   smallint      not null,
  CUSTNO    integer,
  BOOKED    date          not null,
  BOOKED_AT time          not null,
  RECORDED  timestamp     not null,
  AMOUNT    decimal(13,2) not null,
  QUANTITY  numeric(9,3),
  RATE      double,
  FACTOR    real,
  REFERENCE bigint        not null,
  CURRENCY  char(3)       not null,
  MEMO      varchar(60),
  constraint LEDGER_KEY primary key (ENTRYNO)
);

-- One column of every common type, with a few rows of typical, extreme and
-- empty values.
create table SAMPLE.DATATYPES (
  ID          integer         not null primary key,
  C_CHAR      char(10),
  C_VARCHAR   varchar(100),
  C_GRAPHIC   graphic(10) ccsid 1200,
  C_VARGRAPH  vargraphic(50) ccsid 1200,
  C_CLOB      clob(64K),
  C_BLOB      blob(64K),
  C_BINCHAR   char(8) for bit data,
  C_BINVAR    varchar(32) for bit data,
  C_DECIMAL   decimal(31,9),
  C_NUMERIC   numeric(15,5),
  C_SMALLINT  smallint,
  C_INTEGER   integer,
  C_BIGINT    bigint,
  C_REAL      real,
  C_DOUBLE    double,
  C_DATE      date,
  C_TIME      time,
  C_TIMESTAMP timestamp
);

create index SAMPLE.ORDERS_BY_CUSTOMER on SAMPLE.ORDERS (CUSTNO);
create unique index SAMPLE.PRODUCTS_BY_NAME on SAMPLE.PRODUCTS (NAME);

label on table SAMPLE.CUSTOMERS is 'Customers';
label on table SAMPLE.PRODUCTS is 'Products';
label on table SAMPLE.ORDERS is 'Orders';
label on table SAMPLE.ORDER_LINES is 'Order lines';
label on table SAMPLE.LEDGER is 'Ledger entries';
label on table SAMPLE.DATATYPES is 'One column of every common type';
