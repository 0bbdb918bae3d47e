-- The sample library SAMPLE of the main job: customers, their orders and a
-- procedure that returns a total and the orders of one customer. Used when
-- the system has no sample library script of its own.
create schema SAMPLE;

create table SAMPLE.CUSTOMERS (
  CUSTNO  integer      not null primary key,
  NAME    varchar(40)  not null,
  CITY    char(20),
  SINCE   date
);

create table SAMPLE.ORDERS (
  ORDERNO integer       not null primary key,
  CUSTNO  integer       not null references SAMPLE.CUSTOMERS (CUSTNO),
  ORDERED timestamp     not null,
  AMOUNT  decimal(11,2) not null,
  NOTE    varchar(200)
);

create index SAMPLE.ORDERS_BY_CUSTOMER on SAMPLE.ORDERS (CUSTNO);

insert into SAMPLE.CUSTOMERS values (1, 'Müller Werkzeuge', 'Zürich', '1998-03-15');
insert into SAMPLE.CUSTOMERS values (2, 'Hansen & Søn', 'Århus', '2004-11-02');
insert into SAMPLE.CUSTOMERS values (3, 'Café Lumière', 'Lyon', null);
insert into SAMPLE.CUSTOMERS values (4, 'Northwind Traders', null, '2019-07-01');

insert into SAMPLE.ORDERS values (1001, 1, '2024-01-15 09:30:00.000000', 1250.00, 'First order of the year');
insert into SAMPLE.ORDERS values (1002, 1, '2024-02-03 14:05:12.250000', 89.90, null);
insert into SAMPLE.ORDERS values (1003, 2, '2024-02-11 08:00:00.000000', 4300.50, 'Express, "fragile"');
insert into SAMPLE.ORDERS values (1004, 3, '2024-03-01 17:45:30.123456', 15.75, 'Croissants; café au lait');
insert into SAMPLE.ORDERS values (1005, 1, '2024-03-20 11:11:11.000000', 640.00, null);

-- Procedures on this system are written in the engine's own language: an
-- output parameter for the total and a cursor parameter for the result set.
create procedure SAMPLE.CUSTOMER_ORDERS (
  in  P_CUSTNO integer,
  out P_TOTAL  decimal(11,2),
  out P_ORDERS refcursor)
language plpgsql
as '
begin
  select coalesce(sum(amount), 0) into p_total from sample.orders where custno = p_custno;
  open p_orders for
    select orderno, ordered, amount, note from sample.orders
     where custno = p_custno order by orderno;
end';
