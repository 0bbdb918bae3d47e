\echo == The sample library SAMPLE (\tables SAMPLE.%):
\tables SAMPLE.%
\echo == A query over it: customers and what they ordered.
select c.CUSTNO, c.NAME, c.CITY, c.SINCE, count(o.ORDERNO) as ORDERS, cast(sum(o.AMOUNT) as decimal(11,2)) as TOTAL
  from SAMPLE.CUSTOMERS c left join SAMPLE.ORDERS o on o.CUSTNO = c.CUSTNO
 group by c.CUSTNO, c.NAME, c.CITY, c.SINCE
 order by c.CUSTNO;
\echo == How the driver describes the columns of that result (\describe):
\describe
\echo == A procedure call: customer 1's total (an output parameter) and orders (a result set).
\call SAMPLE.CUSTOMER_ORDERS(1, ?)
\echo == The ledger holds 50,000 entries to page through; the first of account 1010 in 2024:
select ENTRYNO, BOOKED, BOOKED_AT, AMOUNT, CURRENCY, MEMO
  from SAMPLE.LEDGER
 where ACCOUNT = 1010 and BOOKED >= '2024-01-01'
 order by BOOKED, BOOKED_AT
 fetch first 5 rows only;
\echo == The server (\version):
\version
