-- Views over the order book and the ledger.
create view SAMPLE.CUSTOMER_TOTALS (CUSTNO, NAME, CITY, ORDERS, TOTAL) as
  select c.CUSTNO, c.NAME, c.CITY, integer(count(o.ORDERNO)),
         cast(coalesce(sum(o.AMOUNT), 0) as decimal(13,2))
    from SAMPLE.CUSTOMERS c left join SAMPLE.ORDERS o on o.CUSTNO = c.CUSTNO
   group by c.CUSTNO, c.NAME, c.CITY;

create view SAMPLE.LEDGER_MONTHS (ACCOUNT, YEAR, MONTH, ENTRIES, BALANCE) as
  select ACCOUNT, year(BOOKED), month(BOOKED), integer(count(*)),
         cast(sum(AMOUNT) as decimal(15,2))
    from SAMPLE.LEDGER
   group by ACCOUNT, year(BOOKED), month(BOOKED);

