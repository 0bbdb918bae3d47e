-- 50,000 ledger entries, computed from the entry number alone so that every
-- system gets the same rows. The numbers 1 to 100,000 come from five tables
-- of digits; the multipliers below are primes, which spread the entries over
-- accounts, customers, dates and amounts. The dates come from a calendar of
-- 2,000 days joined in, and the times are built from their parts: date
-- arithmetic done once per day rather than once per row keeps the insert
-- fast.
insert into SAMPLE.LEDGER
    (ENTRYNO, ACCOUNT, CUSTNO, BOOKED, BOOKED_AT, RECORDED, AMOUNT, QUANTITY, RATE, FACTOR,
     REFERENCE, CURRENCY, MEMO)
  select N,
         1000 + mod(N * 37, 12) * 10,
         case when mod(N, 10) = 0 then null else 1 + mod(N * 7, 8) end,
         BOOKED,
         time(CLOCK),
         timestamp(varchar(BOOKED) || ' ' || CLOCK || '.' ||
                   lpad(varchar(mod(N * 7727, 1000000)), 6, '0')),
         decimal((mod(N * 7919, 2000001) - 1000000) / 100.0, 13, 2),
         case when mod(N, 4) = 0 then null else decimal(mod(N * 31, 1000000) / 1000.0, 9, 3) end,
         double(mod(N * 17, 1000)) / 997,
         real(mod(N, 100)) / 8,
         bigint(N) * 1000003 + 7,
         case mod(N, 3) when 0 then 'CHF' when 1 then 'EUR' else 'USD' end,
         case when mod(N, 7) = 0 then null else 'Entry ' || varchar(N) end
    from (select N,
                 lpad(varchar(8 + mod(N * 97, 36000) / 3600), 2, '0') || ':' ||
                   lpad(varchar(mod(N * 97, 3600) / 60), 2, '0') || ':' ||
                   lpad(varchar(mod(N * 97, 60)), 2, '0') as CLOCK
            from (select D1.N + 10 * D2.N + 100 * D3.N + 1000 * D4.N + 10000 * D5.N + 1 as N
                    from (values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) D1 (N),
                         (values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) D2 (N),
                         (values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) D3 (N),
                         (values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) D4 (N),
                         (values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) D5 (N))
                 NUMBERS
           where N <= 50000) ENTRIES
    join (select DAYNO, date('2020-01-01') + DAYNO days as BOOKED
            from (select D1.N + 10 * D2.N + 100 * D3.N + 1000 * D4.N as DAYNO
                    from (values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) D1 (N),
                         (values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) D2 (N),
                         (values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)) D3 (N),
                         (values (0), (1)) D4 (N)) DAYNUMBERS) CALENDAR
      on CALENDAR.DAYNO = mod(ENTRIES.N * 13, 1827);

alter table SAMPLE.LEDGER
  add constraint LEDGER_CUSTOMER foreign key (CUSTNO) references SAMPLE.CUSTOMERS (CUSTNO);
create index SAMPLE.LEDGER_BY_ACCOUNT on SAMPLE.LEDGER (ACCOUNT, BOOKED);
create unique index SAMPLE.LEDGER_BY_REFERENCE on SAMPLE.LEDGER (REFERENCE);
