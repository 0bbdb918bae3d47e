-- Procedures. On this system they are written in the engine's procedural
-- language; an output parameter of type refcursor is a result set of the call.

-- The total of one customer's orders (an output parameter) and the orders
-- themselves (a result set).
create procedure SAMPLE.CUSTOMER_ORDERS (
  in  P_CUSTNO integer,
  out P_TOTAL  decimal(11,2),
  out P_ORDERS refcursor)
language plpgsql
as $$
begin
  select coalesce(sum(AMOUNT), 0) into P_TOTAL from SAMPLE.ORDERS where CUSTNO = P_CUSTNO;
  open P_ORDERS for
    select ORDERNO, ORDERED, AMOUNT, NOTE from SAMPLE.ORDERS
     where CUSTNO = P_CUSTNO order by ORDERNO;
end
$$;

-- The value of one order computed from its lines, and the number of lines;
-- no result set. Both are NULL for an order that does not exist.
create procedure SAMPLE.ORDER_TOTAL (
  in  P_ORDERNO integer,
  out P_TOTAL   decimal(11,2),
  out P_LINES   integer)
language plpgsql
as $$
begin
  select sum(QUANTITY * UNIT_PRICE), count(*) into P_TOTAL, P_LINES
    from SAMPLE.ORDER_LINES where ORDERNO = P_ORDERNO;
  if P_LINES = 0 then
    P_TOTAL := null;
    P_LINES := null;
  end if;
end
$$;

-- The balance and number of entries of an account between two dates. An
-- empty P_FROM means "from the first entry": it comes back set to the date of
-- that entry.
create procedure SAMPLE.LEDGER_BALANCE (
  in    P_ACCOUNT integer,
  inout P_FROM    date,
  in    P_TO      date,
  out   P_BALANCE decimal(15,2),
  out   P_ENTRIES integer)
language plpgsql
as $$
begin
  if P_FROM is null then
    select min(BOOKED) into P_FROM from SAMPLE.LEDGER where ACCOUNT = P_ACCOUNT;
  end if;
  select coalesce(sum(AMOUNT), 0), count(*) into P_BALANCE, P_ENTRIES
    from SAMPLE.LEDGER
   where ACCOUNT = P_ACCOUNT and BOOKED between P_FROM and P_TO;
end
$$;

-- Two result sets: the customer, then its orders with their lines.
create procedure SAMPLE.CUSTOMER_REPORT (
  in  P_CUSTNO   integer,
  out P_CUSTOMER refcursor,
  out P_LINES    refcursor)
language plpgsql
as $$
begin
  open P_CUSTOMER for
    select CUSTNO, NAME, CITY, COUNTRY, SINCE, CREDIT_LIMIT from SAMPLE.CUSTOMERS
     where CUSTNO = P_CUSTNO;
  open P_LINES for
    select o.ORDERNO, o.ORDERED, l.LINENO, l.PRODNO, p.NAME, l.QUANTITY, l.UNIT_PRICE
      from SAMPLE.ORDERS o
      join SAMPLE.ORDER_LINES l on l.ORDERNO = o.ORDERNO
      join SAMPLE.PRODUCTS p on p.PRODNO = l.PRODNO
     where o.CUSTNO = P_CUSTNO
     order by o.ORDERNO, l.LINENO;
end
$$;
