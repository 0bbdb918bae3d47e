\echo == A query over the sample library SAMPLE: customers and what they ordered.
select c.CUSTNO, c.NAME, c.CITY, c.SINCE, count(o.ORDERNO) as ORDERS, cast(sum(o.AMOUNT) as decimal(11,2)) as TOTAL
  from SAMPLE.CUSTOMERS c left join SAMPLE.ORDERS o on o.CUSTNO = c.CUSTNO
 group by c.CUSTNO, c.NAME, c.CITY, c.SINCE
 order by c.CUSTNO;
\echo == How the driver describes the columns of that result (\describe):
\describe
\echo == A procedure call: customer 1's total (an output parameter) and orders (a result set).
\call SAMPLE.CUSTOMER_ORDERS(1, ?)
\echo == The server (\version):
\version
