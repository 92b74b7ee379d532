-- Demo additions to the seed (appserver/sql/seed.sql), loaded by
-- scripts/demo-services after zelvano-dbinit --seed.
--
-- Case 1010: a second pending request of José Luis Muñoz Rincón, whose
-- address is valid, for Andrés Gómez (AGOMEZ) to reject, so that the demo
-- shows a rejection that reaches the employee with the blind copy to the
-- responsible. The seed's other pending cases of AGOMEZ are 1001 (valid
-- address), 1002 (an address without an at sign) and 1008 (no address).
INSERT INTO NM_TERET (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, RMT_TIPO, EST_SOLI, COD_EMPL, NRO_CONT, COD_ENTI, TIP_RETI, COD_RETI, FEC_DOCU, FEC_LEGA, FEC_VENC, VAL_MONT, NOM_BEPA, IDE_BEPA, NOM_FUNA, CAR_FUNA, DIR_INMU, DES_CRIP, MOT_RECH, FEC_INIC, FEC_FINA, ATE_LOCA, FEC_ESCR)
VALUES ('PORTAL', '2024-05-12 11:20:00', 'A', 1010, 1, 700, 'P', 1032456789, 'CT-2019-045', 10, 'P', 'REM', '2024-05-12 00:00:00', NULL, NULL, 6200000, 'Obras y Acabados Rincón Ltda.', NULL, NULL, NULL, '050C-1234567', 'Remodelación de cocina.', NULL, '2024-05-12 11:20:00', NULL, 'Sede Chapinero', NULL);
INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, RMT_CONT, PAD_CONT, COD_FLUJ, COD_PROC, COD_RESP, COD_EMPL, NRO_CONT, FEC_REGI, COD_ESTA) VALUES ('PORTAL', '2024-05-12 11:20:00', 'A', 1, 1010, 1, 0, 7, 1, 79845123, 1032456789, 'CT-2019-045', '2024-05-12 11:20:00', 1);
INSERT INTO GN_LOGFI (COD_EMPR, COD_EMPL, RMT_REGI, COD_PROG, LOG_IDFL, LOG_USCO) VALUES (1, 1032456789, 1010, 'VZelvano', 'RAD-2024-000171', 'N');
